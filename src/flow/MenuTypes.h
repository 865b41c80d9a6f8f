#pragma once
// The menu's panel kinds and button actions.

#include <cstdint>

// Kinds of menu panel. 8 is reserved.
enum class Panels : int32_t {
    LoadingPanel = 0,
    MainPanel = 1,
    CharacterSelectionPanel = 2,
    ModeSelectionPanel = 3,
    SettingsPanel = 4,
    RateUsPanel = 5,
    PrivacyPolicyPanel = 6,
    DailyRewardsPanel = 7,
    LoadingFinalPanel = 9,
};

// What a menu button does (Menu_Manager::ButtonManager). 5, 15, 16 and 17 are reserved.
enum class buttons : int32_t {
    Start = 0,
    Settings = 1,
    PrivacyPolicy = 2,
    RateUs = 3,
    DailyRewards = 4,
    Next = 6,
    Left = 7,
    Right = 8,
    Back = 9,
    FreeMode = 10,
    CareerMode = 11,
    Play = 12,
    RateUsYes = 13,
    RateUsNO = 14,
    CloseAllPanels = 18,
};
