// The committed effect templates, the hero template and the scenes' control canvases are what
// their generators write: a hand edit of a generated file, or a generator change not run, shows
// up here.

#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The generator scripts are expected in a "tools" folder beside the real assets folder.
const std::filesystem::path kTools = sc::test::realAssets().parent_path() / "tools";

TEST(HeroContentGenerators, EffectTemplatesAreTheGeneratorsOutput) {
    // A machine without python3 skips the test instead of failing it, since nothing can be
    // regenerated there.
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    sc::test::TempAssets scratch;
    const std::filesystem::path out = scratch.root() / "prefabs";
    // The generator writes into a scratch folder, so the committed templates are only read. The
    // single quotes keep paths with spaces in one piece for the shell.
    const std::string command = "python3 '" + (kTools / "make_effect_prefabs.py").string() + "' --no-audio --out '" +
                                out.string() + "' > /dev/null";
    // Stops here if the script fails, because the directory iterator below throws when the output
    // folder does not exist.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    int templates = 0;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        ++templates;
        const std::filesystem::path committed = sc::test::realAssets() / "prefabs" / entry.path().filename();
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files in full; the
        // message names the file instead.
        EXPECT_TRUE(sc::test::readFile(entry.path()) == sc::test::readFile(committed))
            << committed << " is not the generator's output: run tools/make_effect_prefabs.py";
    }
    // The loop visits only what the generator wrote, so a template it stopped writing would go
    // unnoticed without this count. Adding or dropping a template means changing the number.
    EXPECT_EQ(templates, 20);
}

TEST(HeroContentGenerators, BeamMaterialsAndTexturesAreTheGeneratorsOutput) {
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    sc::test::TempAssets scratch;
    const std::string command = "python3 '" + (kTools / "make_beam_materials.py").string() + "' --assets '" +
                                scratch.root().string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    int files = 0;
    // The script is given an assets root and writes into both subfolders, so each is compared with
    // the real folder of the same name.
    for (const char* folder : {"materials", "textures"})
        for (const auto& entry : std::filesystem::directory_iterator(scratch.root() / folder)) {
            ++files;
            const std::filesystem::path committed = sc::test::realAssets() / folder / entry.path().filename();
            EXPECT_TRUE(sc::test::readFile(entry.path()) == sc::test::readFile(committed))
                << committed << " is not the generator's output: run tools/make_beam_materials.py";
        }
    // The total over both folders, materials and textures together.
    EXPECT_EQ(files, 11);
}

TEST(HeroContentGenerators, TheHeroTemplateIsTheGeneratorsOutput) {
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    sc::test::TempAssets scratch;
    // This generator takes the path of a single file rather than a folder, so one comparison is
    // enough and no count is needed.
    const std::filesystem::path out = scratch.root() / "Hero.json";
    const std::string command = "python3 '" + (kTools / "make_hero_prefab.py").string() + "' --out '" + out.string() +
                                "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_TRUE(sc::test::readFile(out) == sc::test::readFile(sc::test::realAssets() / "prefabs" / "Hero.json"))
        << "assets/prefabs/Hero.json is not the generator's output: run tools/make_hero_prefab.py";
}

TEST(HeroContentGenerators, ControlCanvasesAreTheGeneratorsOutput) {
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    // No scratch output is compared here: with --check the script's exit status is the whole
    // result, and anything but 0 fails the test.
    const std::string command = "python3 '" + (kTools / "make_controls.py").string() + "' --check > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << "the Controls canvases or the minimap are out of date: run tools/make_controls.py";
}

}  // namespace
