// The file service that every asset read goes through (SDL_RWops underneath).

#include "platform/files/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Writes real files into a scratch folder and checks what reading, listing and existence checks
// report about them. SetUp rebuilds the folder before each test and TearDown removes it, so no
// test sees another's files. The process id in the folder's name keeps test runs that go on at
// once apart.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir / "folder");
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code form reports failure through ec instead of throwing, so a failed clean-up
        // does not fail the test.
        fs::remove_all(dir, ec);
    }
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a test reads it.
    void write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
    fs::path dir = fs::temp_directory_path() / ("stormcity-files-" + std::to_string(::getpid()));
};

TEST_F(Files, ReadsWholeFilesAndSaysWhyOthersCannotBeRead) {
    std::string binary(200000, '\0');  // over several read chunks, with zero bytes
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = char(i * 7);
    write(dir / "big.bin", binary);
    write(dir / "empty.json", "");
    const auto bytes = sc::files::read(dir / "big.bin");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), binary);
    EXPECT_EQ(sc::files::readText(dir / "empty.json"), std::string());

    struct Case {
        fs::path file;
        const char* says;
    } cases[] = {{dir / "absent.json", "cannot be opened (No such file or directory)"},
                 {dir / "folder", "cannot be opened (it is a folder)"}};
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(sc::files::read(c.file, &why)) << c.file;
        EXPECT_FALSE(why.empty()) << c.file;
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        EXPECT_FALSE(sc::files::exists(c.file)) << c.file;
    }
    EXPECT_TRUE(sc::files::exists(dir / "empty.json"));
}

TEST_F(Files, ListsTheRegularFilesOfAFolderByName) {
    // b.json is written before a.json, so the expected order cannot come from the order of
    // creation.
    write(dir / "b.json", "12345");
    write(dir / "a.json", "1");
    const auto entries = sc::files::list(dir);
    ASSERT_EQ(entries.size(), 2u) << "the sub-folder is not listed";
    EXPECT_EQ(entries[0].name, "a.json");
    EXPECT_EQ(entries[0].bytes, 1u);
    EXPECT_EQ(entries[1].name, "b.json");
    EXPECT_EQ(entries[1].bytes, 5u);
    EXPECT_TRUE(sc::files::list(dir / "absent").empty());
}

}  // namespace
