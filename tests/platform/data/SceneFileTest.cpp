// Scene and template files: what a good file builds, and the one message a bad one gives.

#include "platform/core/HookProbe.h"

#include <gmock/gmock.h>

namespace sc::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One row of the table of faults. Each string in mentions must occur somewhere in the failure
// message, in no set order.
struct BadFile {
    const char* what;
    const char* scene;                                         // the bad scene's "objects" (or its whole text when `raw`)
    std::vector<std::pair<const char*, const char*>> prefabs;  // name, whole file text
    std::vector<const char*> mentions;                         // the message names file, object path and field
    bool raw = false;
};

// The text stops inside the list of Kid's components. Root carries a Probe of its own so that
// event calls aimed at Root find one, and the fault under test stays the only one.
const char* kKid = R"([{"name": "Root", "components": [{"type": "Probe"}], "children": [{"name": "Kid", "components": [)";

// The tail closes, in turn, Kid's components, Kid, Root's children, Root and the list of objects.
std::string kid(const std::string& component) { return std::string(kKid) + component + "]}]}]"; }

TEST(SceneFiles, ABadFileGivesOneMessageAndLoadsNothing) {
    // Each pass opens an object and a list, so the nesting grows by two a level, and nothing is
    // closed. The case expects the depth to be reported, not the missing brackets.
    std::string deepChildren = "{\"objects\": [";
    for (int i = 0; i < 20000; ++i) deepChildren += "{\"name\": \"a\", \"children\": [";
    // Unlike the scene text above, this one is balanced and complete, so its depth is the fault to
    // report.
    const std::string deepValue = R"({"object": {"name": "Deep", "components": [{"type": "Probe", "settings": )" +
                                  std::string(100000, '[') + std::string(100000, ']') + "}]}}";
    // 300 bytes is past the 255 that common file systems take for a name. The expected message
    // gives the length.
    const std::string longName = R"([{"name": "Root", "prefab": ")" + std::string(300, 'x') + "\"}]";
    // The rows with an empty scene come first and take their text from components below, matched
    // by position. The rows hold bare pointers into deepChildren, deepValue and longName, so those
    // strings must stay alive and unchanged until the loop ends.
    const BadFile cases[] = {
        {"unknown component type", "", {}, {"bad.json", "Root/Kid", "'Nope'"}},
        {"unknown field", "", {}, {"bad.json", "Root/Kid", "Probe", "'speed'"}},
        {"wrong value type", "", {}, {"bad.json", "Root/Kid", "'frames'", "true or false"}},
        {"wrong type in a record", "", {}, {"bad.json", "Root/Kid", "'settings'", "'tuning'", "'count'"}},
        {"dangling object path", "", {}, {"bad.json", "Root/Kid", "'target'", "Root/Missing"}},
        {"bad enumeration name", "", {}, {"bad.json", "Root/Kid", "'heading'", "'Up'", "Direction"}},
        {"enumeration number past 32 bits", "", {}, {"bad.json", "Root/Kid", "'heading'", "4294967296", "Direction", "range"}},
        {"enumeration number below 32 bits", "", {}, {"bad.json", "Root/Kid", "'heading'", "-2147483649", "Direction", "range"}},
        {"unknown template in a field", "", {}, {"bad.json", "Root/Kid", "'spawn'", "Ghost"}},
        {"bad asset name in a field", "", {}, {"bad.json", "Root/Kid", "'spawn'", "'../x'"}},
        {"event call to an unknown operation", "", {}, {"bad.json", "Root/Kid", "'onPing'", "'Nope'"}},
        {"event call with an argument that does not fit", "", {}, {"bad.json", "Root/Kid", "'onPing'", "Count", "\"three\""}},
        {"object position of two numbers", R"([{"name": "Root", "children": [{"name": "Kid", "position": [1, 2]}]}])", {}, {"bad.json", "Root/Kid", "position"}},
        {"object active flag as text", R"([{"name": "Root", "active": "yes"}])", {}, {"bad.json", "'Root'", "active"}},
        {"unknown object member", R"([{"name": "Root", "colour": 1}])", {}, {"bad.json", "'Root'", "'colour'"}},
        {"unknown template", R"([{"name": "Root", "children": [{"name": "Kid", "prefab": "Ghost"}]}])", {}, {"bad.json", "Root/Kid", "prefab", "Ghost"}},
        {"bad asset name", R"([{"name": "Root", "prefab": "../x"}])", {}, {"bad.json", "'Root'", "prefab", "'../x'"}},
        {"template that contains itself", R"([{"name": "Root", "prefab": "Loop"}])", {{"Loop", R"({"object": {"name": "Loop", "children": [{"name": "Inner", "prefab": "Loop"}]}})"}}, {"bad.json", "'Root'", "Loop.json", "Loop/Inner", "contains itself"}},
        {"bad field inside a template", R"([{"name": "Root", "prefab": "Hero"}])", {{"Hero", R"({"object": {"name": "Hero", "children": [{"name": "Leg", "components": [{"type": "Probe", "frames": 1}]}]}})"}}, {"bad.json", "'Root'", "Hero.json", "Hero/Leg", "'frames'"}},
        {"template that is not JSON", R"([{"name": "Root", "prefab": "Broken"}])", {{"Broken", "{\"object\": "}}, {"bad.json", "'Root'", "Broken.json", "not valid JSON"}},
        {"scene that is not JSON", "{\"objects\": [{\"name\": \"Root\"", {}, {"bad.json", "not valid JSON"}, true},
        {"number beyond a double in a scene", "{\"objects\": [{\"name\": \"Root\",\n \"position\": [1e400, 0, 0]}]}", {}, {"bad.json: a number too large at line 2"}, true},
        {"number beyond a double in a template", R"([{"name": "Root", "prefab": "Big"}])", {{"Big", R"({"object": {"name": "Big", "position": [0, -1e400, 0]}})"}}, {"Big.json: a number too large"}},
        {"children nested 20,000 deep", deepChildren.c_str(), {}, {"bad.json: nested deeper than"}, true},
        {"template value nested 100,000 deep", R"([{"name": "Root", "prefab": "Deep"}])", {{"Deep", deepValue.c_str()}}, {"Deep.json: nested deeper than"}},
        {"asset name longer than a file name", longName.c_str(), {}, {"'Root'", "not a valid asset name: 300 bytes"}},
    };
    // Entry i belongs to row i of cases, so a new entry needs its row at the same position, ahead
    // of the rows that bring their own scene. Of the two numeric headings, 4294967296 is 2^32 and
    // would turn into 0 if cut to 32 bits, and -2147483649 is one below the least 32-bit value.
    const char* components[] = {
        R"({"type": "Nope"})",
        R"({"type": "Probe", "speed": 3})",
        R"({"type": "Probe", "frames": 3})",
        R"({"type": "Probe", "settings": {"title": "x", "tuning": {"count": "many"}}})",
        R"({"type": "Probe", "target": "Root/Missing"})",
        R"({"type": "Probe", "heading": "Up"})",
        R"({"type": "Probe", "heading": 4294967296})",
        R"({"type": "Probe", "heading": -2147483649})",
        R"({"type": "Probe", "spawn": "Ghost"})",
        R"({"type": "Probe", "spawn": "../x"})",
        R"({"type": "Probe", "onPing": [{"target": "Root", "type": "Probe", "op": "Nope"}]})",
        R"({"type": "Probe", "onPing": [{"target": "Root", "type": "Probe", "op": "Count", "arg": "three"}]})",
    };
    size_t i = 0;
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own files and its own game, so templates and failures of one row
        // cannot reach the next.
        TempAssets assets;
        // The order of these calls sets the scene numbers used below: good is 0 and bad is 1.
        assets.scene("good", R"([{"name": "Keep", "components": [{"type": "Probe"}]}])");
        const std::string objects = i < std::size(components) ? kid(components[i]) : std::string(c.scene);
        ++i;
        // A raw case first adds an ordinary empty scene, which puts bad in the list of scenes, and
        // then replaces the file with its own text.
        assets.scene("bad", c.raw ? "[]" : objects);
        if (c.raw) assets.rawFile("scenes/bad.json", c.scene);
        for (auto& [name, text] : c.prefabs) assets.rawFile(std::string("prefabs/") + name + ".json", text);
        ProbeGame g(assets);
        ASSERT_TRUE(g.world().loadSceneNow(0));
        // The good scene runs a frame before the trace is cleared, so what the checks below find
        // comes from the failed load.
        g.game.frame();
        clearTrace(g.game);

        EXPECT_FALSE(g.world().loadSceneNow(1));
        ASSERT_TRUE(g.world().failure().has_value());
        for (const char* m : c.mentions) EXPECT_THAT(*g.world().failure(), HasSubstr(m));
        const auto logs = logTexts(*g.game.memoryTrace());
        ASSERT_EQ(logs.size(), 1u) << "one message";
        // The failure kept by the world and the line in the log must be the same text, not two
        // accounts of one fault.
        EXPECT_EQ(logs[0], *g.world().failure());
        EXPECT_TRUE(hooks(g.game).empty()) << "nothing of the bad scene came to life and the old one is untouched";
        EXPECT_EQ(g.world().activeSceneIndex(), 0);
        EXPECT_NE(g.world().findPath("Keep"), nullptr);
        // The second argument makes the search take in inactive objects too, so a leftover Root
        // would be found even if it had been left switched off.
        EXPECT_EQ(g.world().findPath("Root", true), nullptr);
    }
}

TEST(SceneFiles, ReadsFieldsRecordsEnumerationsAndReferences) {
    TempAssets assets;
    assets.prefab("Bolt", R"({"name": "Bolt", "tag": "Shot", "components": [{"type": "Probe", "spawn": "Bolt"}]})");
    // Root names Root/Kid and Other before the text reaches them, so the test depends on paths
    // being resolved once the objects of the scene exist. Enumerations are given both by name and
    // by number, and colours both as hex text and as a list.
    assets.scene("s", R"([
        {"name": "Root", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
         "components": [{"type": "Probe", "label": "root", "target": "Root/Kid", "anchor": "Other",
                         "spawn": "Bolt", "heading": "West", "turn": [90, 0, 0], "tint": "#FF000080",
                         "points": [[1, 2, 3], [4, 5, 6]],
                         "settings": {"title": "Career", "tuning": {"count": 3, "speed": 1.5, "turns": ["East", 2]},
                                      "stages": [{"count": 1}, {"count": 2, "turns": ["North"]}]}}],
         "children": [{"name": "Kid", "active": false, "tag": "Enemy",
                       "components": [{"type": "Probe", "label": "kid", "heading": 3, "tint": [0, 1, 0]}]}]},
        {"name": "Other"},
        {"name": "Shot", "prefab": "Bolt", "position": [0, 0, 9]}
    ])");
    ProbeGame g(assets);
    ASSERT_TRUE(g.world().loadSceneNow(0)) << g.world().failure().value_or("");
    GameObject& root = *g.world().findPath("Root");
    Probe& p = *root.getComponent<Probe>();
    // The type of the field decides what a path yields: target takes the object itself, while
    // anchor below takes the Transform of the object named.
    EXPECT_EQ(p.target.get(), g.world().findPath("Root/Kid", true));
    EXPECT_EQ(p.anchor.get(), &g.world().findPath("Other")->transform());
    EXPECT_EQ(p.heading, Direction::West);
    EXPECT_EQ(p.settings.title, "Career");
    EXPECT_EQ(p.settings.tuning.count, 3);
    EXPECT_FLOAT_EQ(p.settings.tuning.speed, 1.5f);
    // The file has "East" and 2 in one list, and 2 is South.
    EXPECT_THAT(p.settings.tuning.turns, ElementsAre(Direction::East, Direction::South));
    ASSERT_EQ(p.settings.stages.size(), 2u);
    EXPECT_EQ(p.settings.stages[1].count, 2);
    EXPECT_THAT(p.settings.stages[1].turns, ElementsAre(Direction::North));
    ASSERT_EQ(p.points.size(), 2u);
    EXPECT_EQ(p.points[1], Vec3(4, 5, 6));
    // The file gives turn as Euler angles in degrees. A pitch of 90 sends forward straight down,
    // hence y = -1.
    EXPECT_NEAR((p.turn * math::kForward).y, -1.0f, 1e-5f);
    // The last pair of hex digits is the alpha: 80 is 128, so 128 / 255. A colour given as three
    // numbers, as Kid's is, gets an alpha of 1.
    EXPECT_EQ(p.tint, (Color{1, 0, 0, 128.0f / 255}));
    EXPECT_EQ(root.transform().localScale(), Vec3(2, 2, 2));
    EXPECT_NEAR(root.transform().forward().x, 1.0f, 1e-5f);

    GameObject& kid = *g.world().findPath("Root/Kid", true);
    EXPECT_FALSE(kid.activeSelf());
    EXPECT_EQ(kid.tag(), "Enemy");
    EXPECT_EQ(kid.getComponent<Probe>()->heading, Direction::West);
    EXPECT_EQ(kid.getComponent<Probe>()->tint, (Color{0, 1, 0, 1}));

    // A template may refer to itself: copies of it spawn further copies.
    ASSERT_TRUE(p.spawn);
    EXPECT_EQ(p.spawn->name(), "Bolt");
    // The instance takes its name and position from the scene, while its tag comes from the
    // template.
    GameObject& shot = *g.world().findPath("Shot");
    EXPECT_EQ(shot.tag(), "Shot");
    EXPECT_EQ(shot.transform().position(), Vec3(0, 0, 9));
    // The template's reference to itself and Root's reference to it must be one and the same
    // template, not a second one read from the same file.
    EXPECT_EQ(shot.getComponent<Probe>()->spawn, p.spawn);
    // A copy made at run time has no entry in a scene to rename it, so it keeps the template's own
    // name.
    GameObject* copy = g.world().instantiate(*p.spawn, {5, 0, 0}, math::identity());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Bolt");
    EXPECT_EQ(copy->getComponent<Probe>()->spawn, p.spawn);
    EXPECT_EQ(copy->transform().position(), Vec3(5, 0, 0));
}

// Holds references of every kind, for the tests of template copies.
struct Leash {
    Ref<GameObject> to;
    std::vector<Ref<Transform>> stops;
};

// Each field is a different way to hold a reference: to an object, a Transform or a component, in
// a list, in a record, and in a list of records. When a template is copied, all of these have to
// be redirected into the copy. The count is a plain value beside them.
class Linker : public Component {
public:
    Ref<GameObject> child;
    Ref<Transform> anchor;
    Ref<Probe> partner;
    std::vector<Ref<GameObject>> crowd;
    Leash leash;
    std::vector<Leash> leashes;
    int count = 0;

    // The names given here are the ones the files use. A file that sets a name without a binding
    // is refused as having an unknown field.
    static void bind(TypeBinder<Linker>& b) {
        b.field("child", &Linker::child)
            .field("anchor", &Linker::anchor)
            .field("partner", &Linker::partner)
            .field("crowd", &Linker::crowd)
            .field("leash", &Linker::leash)
            .field("leashes", &Linker::leashes)
            .field("count", &Linker::count);
    }
};

// Call this on a new game before it reads a file that uses Linker, because an unknown component
// type fails the load. Leash is registered as a record because two fields of Linker are made of
// it.
void registerLinker(Registry& registry) {
    registry.record<Leash>("Leash", [](TypeBinder<Leash>& b) { b.field("to", &Leash::to).field("stops", &Leash::stops); });
    registry.component<Linker>("Linker");
}

// Every object of `copy` that a reference of its components reaches lies inside `copy`.
void expectInside(const GameObject& copy, const GameObject* reached, const char* what) {
    // The assertion returns from this helper alone, so the calling test goes on to its next check.
    ASSERT_NE(reached, nullptr) << what;
    // The walk climbs from parent to parent until it meets the copy or runs off the root. Off the
    // root it ends at null, which fails the comparison. The copy itself counts as inside.
    const GameObject* o = reached;
    while (o && o != &copy) o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr;
    EXPECT_EQ(o, &copy) << what << " points out of its copy, at " << reached->path();
}

TEST(Templates, EveryCopyIsWholeAndRefersToItself) {
    TempAssets assets;
    assets.prefab("Gun", R"({"name": "Gun", "components": [{"type": "Linker", "child": "Gun/Barrel"}],
                             "children": [{"name": "Barrel", "components": [{"type": "Probe", "label": "barrel"}]}]})");
    // Paths start at the template's own root name, Rig. Held is an instance of Gun, so its barrel
    // is Rig/Held/Barrel here, although the Gun file itself calls it Gun/Barrel.
    assets.prefab("Rig", R"({"name": "Rig", "tag": "Enemy", "layer": 9, "scale": [2, 2, 2],
        "components": [
            {"type": "Linker", "child": "Rig/Arm", "anchor": "Rig/Arm/Hand", "partner": "Rig/Arm",
             "crowd": ["Rig", "Rig/Arm/Hand", null, "Rig/Held/Barrel"], "count": 7,
             "leash": {"to": "Rig/Held", "stops": ["Rig/Arm", "Rig"]},
             "leashes": [{"to": "Rig/Arm/Hand"}, {"stops": ["Rig/Held/Barrel"]}]},
            {"type": "Probe", "label": "rig", "enabled": false,
             "onPing": [{"target": "Rig/Arm", "type": "Probe", "op": "Count", "arg": 2}]}],
        "children": [
            {"name": "Arm", "position": [0, 1, 0], "rotation": [0, 90, 0],
             "components": [{"type": "Probe", "label": "arm"}],
             "children": [{"name": "Hand", "active": false}]},
            {"name": "Held", "prefab": "Gun", "position": [1, 0, 0]}]})");
    ProbeGame g(assets);
    registerLinker(g.game.registry());
    const PrefabRef rig = g.game.assets().prefab(g.world(), "Rig");

    // Both copies exist before either is checked, so a reference that strays into the other copy
    // has somewhere to land and is caught.
    GameObject* a = g.world().instantiate(*rig, {10, 0, 0}, math::identity());
    GameObject* b = g.world().instantiate(*rig, {-10, 0, 0}, math::identity());
    ASSERT_TRUE(a && b);
    for (GameObject* copy : {a, b}) {
        // The trace shows 10 or -10, which tells the two copies apart in a failure.
        SCOPED_TRACE(copy->transform().position().x);
        EXPECT_EQ(copy->tag(), "Enemy");
        EXPECT_EQ(copy->layer(), 9);
        EXPECT_EQ(copy->transform().localScale(), Vec3(2, 2, 2));
        // Children keep the order of the file: 0 is Arm and 1 is Held.
        GameObject& arm = copy->transform().child(0).gameObject();
        EXPECT_EQ(arm.transform().localPosition(), Vec3(0, 1, 0));
        EXPECT_NEAR(arm.transform().forward().x, 1.0f, 1e-5f);
        EXPECT_FALSE(arm.transform().child(0).gameObject().activeSelf());
        EXPECT_FALSE(arm.transform().child(0).gameObject().activeInHierarchy());

        const Linker& l = *copy->getComponent<Linker>();
        EXPECT_EQ(l.count, 7);
        EXPECT_EQ(l.child.get(), &arm);
        expectInside(*copy, l.child.get(), "child");
        expectInside(*copy, &l.anchor->gameObject(), "anchor");
        EXPECT_EQ(l.anchor->gameObject().name(), "Hand");
        ASSERT_TRUE(l.partner);
        EXPECT_EQ(l.partner.get(), arm.getComponent<Probe>());
        // The null in the file keeps its place in the list. If it were dropped, Barrel would move
        // from index 3 to 2.
        ASSERT_EQ(l.crowd.size(), 4u);
        EXPECT_EQ(l.crowd[0].get(), copy);
        EXPECT_EQ(l.crowd[2].get(), nullptr);
        for (size_t i : {1u, 3u}) expectInside(*copy, l.crowd[i].get(), "crowd");
        EXPECT_EQ(l.crowd[3]->name(), "Barrel");
        expectInside(*copy, l.leash.to.get(), "record");
        ASSERT_EQ(l.leash.stops.size(), 2u);
        expectInside(*copy, &l.leash.stops[0]->gameObject(), "list in a record");
        ASSERT_EQ(l.leashes.size(), 2u);
        expectInside(*copy, l.leashes[0].to.get(), "record in a list");
        expectInside(*copy, &l.leashes[1].stops[0]->gameObject(), "list in a record in a list");

        // A template inside the template keeps its own references inside its copy.
        GameObject& held = copy->transform().child(1).gameObject();
        EXPECT_EQ(held.name(), "Held");
        EXPECT_EQ(held.transform().localPosition(), Vec3(1, 0, 0));
        // Gun's own path Gun/Barrel must lead to the barrel under Held, even though the instance
        // no longer bears the name Gun.
        EXPECT_EQ(held.getComponent<Linker>()->child.get(), &held.transform().child(0).gameObject());

        Probe& rigProbe = *copy->getComponent<Probe>();
        EXPECT_FALSE(rigProbe.enabled());
        // Making the copies has already filled the trace. It is emptied so that the exact match
        // below sees just what Ping sets off, which also shows that a disabled component still
        // answers a direct call.
        clearTrace(g.game);
        rigProbe.Ping();
        EXPECT_THAT(hooks(g.game), ElementsAre("rig.Ping", "arm.Count:2")) << "the event list calls this copy's arm";
    }

    // Copies share nothing: changing one leaves the other and later copies as read.
    a->getComponent<Linker>()->crowd.clear();
    a->getComponent<Linker>()->count = 1;
    // One copy is now altered and the other destroyed. The third must still be built from the
    // template as read, with a count of 7 and four entries in crowd.
    g.world().destroy(*b, true);
    GameObject* c = g.world().instantiate(*rig, {0, 0, 0}, math::identity());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getComponent<Linker>()->count, 7);
    EXPECT_EQ(c->getComponent<Linker>()->crowd.size(), 4u);
    expectInside(*c, c->getComponent<Linker>()->crowd[1].get(), "crowd after other copies changed and died");
}

TEST(Templates, AnInstanceInAFileTakesTheFilesOwnAdditions) {
    TempAssets assets;
    assets.prefab("Gun", R"({"name": "Gun", "components": [{"type": "Linker", "child": "Gun/Barrel"}],
                             "children": [{"name": "Barrel"}]})");
    // Two kinds of path meet here. Those in the scene use the instance names, such as Left/Barrel,
    // and those in the Gun file use Gun/Barrel. Left also refers to Right/Sight, an object that
    // comes later and is itself an addition.
    assets.scene("s", R"([
        {"name": "Left", "prefab": "Gun", "position": [-1, 0, 0],
         "components": [{"type": "Probe", "target": "Left/Barrel", "anchor": "Right/Sight"}]},
        {"name": "Right", "prefab": "Gun", "position": [1, 0, 0],
         "children": [{"name": "Sight", "components": [{"type": "Linker", "child": "Left"}]}]}
    ])");
    ProbeGame g(assets);
    registerLinker(g.game.registry());
    ASSERT_TRUE(g.world().loadSceneNow(0)) << g.world().failure().value_or("");
    GameObject& left = *g.world().findPath("Left");
    GameObject& right = *g.world().findPath("Right");
    // Both instances come from one template with one path in it, yet each must reach its own
    // barrel.
    EXPECT_EQ(left.getComponent<Linker>()->child.get(), g.world().findPath("Left/Barrel"));
    EXPECT_EQ(right.getComponent<Linker>()->child.get(), g.world().findPath("Right/Barrel"));
    EXPECT_EQ(left.getComponent<Probe>()->target.get(), g.world().findPath("Left/Barrel"));
    EXPECT_EQ(left.getComponent<Probe>()->anchor.get(), &g.world().findPath("Right/Sight")->transform())
        << "a child the file adds to an instance";
    // A component on an added child can also point across to another instance, here back from
    // Right to Left.
    EXPECT_EQ(g.world().findPath("Right/Sight")->getComponent<Linker>()->child.get(), &left);
}

TEST(Templates, FilesParsedAheadBuildAndFailAsFilesReadInPlace) {
    TempAssets assets;
    assets.prefab("Gun", R"({"name": "Gun", "components": [{"type": "Probe", "label": "gun", "target": "Gun/Barrel"}],
                             "children": [{"name": "Barrel"}]})");
    assets.rawFile("prefabs/Broken.json", "{\"object\": ");
    assets.scene("good", R"([{"name": "Held", "prefab": "Gun"}])");
    assets.scene("bad", R"([{"name": "Root", "prefab": "Broken"}])");
    std::string inPlace;
    // The pass that reads in place has to come first, because it stores the message that the
    // second pass is compared with.
    for (bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "parsed ahead" : "read in place");
        ProbeGame g(assets);
        if (ahead) g.game.assets().readTemplatesAhead();
        // Broken.json lies beside Gun.json in both passes, so a template that cannot be parsed
        // must not stop a scene that makes no use of it.
        ASSERT_TRUE(g.world().loadSceneNow(0)) << g.world().failure().value_or("");
        EXPECT_EQ(g.world().findPath("Held")->getComponent<Probe>()->target.get(), g.world().findPath("Held/Barrel"));
        EXPECT_FALSE(g.world().loadSceneNow(1));
        ASSERT_TRUE(g.world().failure().has_value());
        EXPECT_THAT(*g.world().failure(), HasSubstr("Broken.json"));
        if (!ahead) inPlace = *g.world().failure();
        else EXPECT_EQ(*g.world().failure(), inPlace);
    }
    // A game that closes while its files are being parsed ahead just closes.
    ProbeGame closing(assets);
    // The game is destroyed as soon as the test returns, without waiting for the parsing. The test
    // passes if that ends without a crash or a hang.
    closing.game.assets().readTemplatesAhead();
}

TEST(EventLists, CallRegisteredOperationsWithTheirArguments) {
    TempAssets assets;
    // The arguments cover a whole number, a fraction, a flag, a text and an enumeration name.
    // Scale is given both 0.5 and a bare 2, as a number without a fraction must fit it too.
    assets.scene("s", R"([
        {"name": "A", "components": [{"type": "Probe", "onPing": [
            {"target": "B", "type": "Probe", "op": "Count", "arg": 3},
            {"target": "B", "type": "Probe", "op": "Scale", "arg": 0.5},
            {"target": "B", "type": "Probe", "op": "Scale", "arg": 2},
            {"target": "B", "type": "Probe", "op": "Flag", "arg": true},
            {"target": "B", "type": "Probe", "op": "Name", "arg": "hi"},
            {"target": "B", "type": "Probe", "op": "Head", "arg": "South"},
            {"target": "Gone", "type": "Probe", "op": "Ping"},
            {"target": "Off", "type": "Probe", "op": "Tick"},
            {"target": "Off", "type": "Probe", "op": "Ping"}]}]},
        {"name": "B", "components": [{"type": "Probe"}]},
        {"name": "Gone", "components": [{"type": "Probe"}]},
        {"name": "Off", "active": false, "components": [{"type": "Probe"}]}
    ])");
    ProbeGame g(assets);
    ASSERT_TRUE(g.world().loadSceneNow(0)) << g.world().failure().value_or("");
    // Gone is destroyed after loading, so the list entry was resolved and then lost its target. A
    // path that was wrong from the start would have failed the load instead.
    g.world().destroy(*g.world().findPath("Gone"), true);
    Probe& a = *g.world().findPath("A")->getComponent<Probe>();
    clearTrace(g.game);
    std::string error;
    ASSERT_TRUE(g.game.registry().callOperation(a, "Ping", Value{}, &error)) << error;
    // Head is called with 2, the number behind "South". Off.Ping at the end shows that the list
    // carries on after the destroyed target and after the Tick that could not start.
    EXPECT_THAT(hooks(g.game),
                ElementsAre("A.Ping", "B.Count:3", "B.Scale:0.5", "B.Scale:2", "B.Flag:true", "B.Name:hi", "B.Head:2",
                            "Off.Ping"))
        << "a destroyed target is skipped; an inactive one is still called";
    const auto logs = logTexts(*g.game.memoryTrace());
    // The single line belongs to Off, so skipping the destroyed target leaves no message.
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_THAT(logs[0], HasSubstr("Off")) << "the routine operation cannot start on an inactive object";

    EXPECT_FALSE(g.game.registry().callOperation(a, "Count", Value{std::string("x")}, &error));
    EXPECT_THAT(error, HasSubstr("int"));
    // Ping takes no argument, so being given one is a failure, not something to ignore.
    EXPECT_FALSE(g.game.registry().callOperation(a, "Ping", Value{1}, &error));
    EXPECT_FALSE(g.game.registry().callOperation(a, "Head", Value{std::string("Up")}, &error));
    // An unknown operation makes the call return false, and the error names what was asked for.
    EXPECT_FALSE(g.game.registry().callOperation(a, "Nope", Value{}, &error));
    EXPECT_THAT(error, HasSubstr("Nope"));
}

}  // namespace
}  // namespace sc::test
