#pragma once
// The remote ad configuration document as a plain record: one member per field, names letter for
// letter. Lives only inside the service's download routine; the service keeps the copied values.

#include "platform/data/JsonRecord.h"

#include <string>
#include <string_view>

struct Data {
    std::string ServerBanner_ID;
    std::string ServerInterstitial_ID;
    std::string ServerApp_ID;
    std::string ServerRewarded_ID;
    std::string Final_DarvoID;  // accepted and ignored
    bool TopBannerDarvo = false;
    bool FirstDarvoatLEVEL = false;
    bool FirstDarvoatPAUSE = false;
    bool FirstdarvoatCOM = false;
    bool FirstdarvoatFAIL = false;
    bool FirstdarvoatPLAYbtn = false;
    bool uselocal = false;  // accepted and ignored: the local ids serve only when the download fails
    bool LoadLevelAd = false;
    bool PauseAd = false;
    bool CompleteAd = false;
    bool FailAd = false;
    bool PlaybtnAd = false;
    bool ShowLoadingBanner = false;
    bool ShowTopBanner = false;
    int Adtime = 0;  // seconds
    bool TimerAd = false;
    bool FirstdarvoatTimerAdd = false;

    // Fills `out` from the document's text: members in any order, unknown ones ignored, missing
    // ones zero. Not a JSON object: an error, and `out` is left as it was.
    static sc::JsonRecord::Result read(std::string_view text, Data& out);
};
