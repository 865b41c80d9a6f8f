#include "flow/Register.h"

#include "flow/AllPanels.h"
#include "flow/CutSceneScript.h"
#include "flow/GlobalGame_Manager.h"
#include "flow/MenuTypes.h"
#include "flow/Menu_Manager.h"
#include "flow/SceneSwitch.h"
#include "flow/SettingsPanel.h"
#include "platform/data/Registry.h"

namespace sc {

void registerFlowComponents(Registry& registry) {
    registry.component<SceneSwitch>("SceneSwitch");
    registry.enumeration<Panels>("Panels", {{"LoadingPanel", 0},
                                            {"MainPanel", 1},
                                            {"CharacterSelectionPanel", 2},
                                            {"ModeSelectionPanel", 3},
                                            {"SettingsPanel", 4},
                                            {"RateUsPanel", 5},
                                            {"PrivacyPolicyPanel", 6},
                                            {"DailyRewardsPanel", 7},
                                            {"LoadingFinalPanel", 9}});
    registry.enumeration<buttons>("buttons", {{"Start", 0},
                                              {"Settings", 1},
                                              {"PrivacyPolicy", 2},
                                              {"RateUs", 3},
                                              {"DailyRewards", 4},
                                              {"Next", 6},
                                              {"Left", 7},
                                              {"Right", 8},
                                              {"Back", 9},
                                              {"FreeMode", 10},
                                              {"CareerMode", 11},
                                              {"Play", 12},
                                              {"RateUsYes", 13},
                                              {"RateUsNO", 14},
                                              {"CloseAllPanels", 18}});
    registry.enumeration<GlobalGame_Manager::AllMode>("GlobalGame_Manager.AllMode",
                                                      {{"FreeMode", 0}, {"CareerMode", 1}});
    registry.component<GlobalGame_Manager>("GlobalGame_Manager");
    registry.component<AllPanels>("AllPanels");
    registry.component<Menu_Manager>("Menu_Manager");
    registry.component<SettingsPanel>("SettingsPanel");
    registry.component<CutSceneScript>("CutSceneScript");
}

}  // namespace sc
