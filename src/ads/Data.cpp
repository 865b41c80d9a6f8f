/*
 * Maps the keys of the configuration document onto the members of a Data record and leaves the
 * parsing to sc::JsonRecord. The mapping is rebuilt on each call and points into the caller's
 * `out`, so no state is kept between calls.
 */
#include "ads/Data.h"

sc::JsonRecord::Result Data::read(std::string_view text, Data& out) {
    sc::JsonRecord record;
    // Keys must keep this exact spelling, mixed case included: `FirstDarvoatLEVEL` but
    // `FirstdarvoatCOM`. A document with "Adtime": 120 leaves 120 in `out.Adtime`.
    record.text("ServerBanner_ID", &out.ServerBanner_ID)
        .text("ServerInterstitial_ID", &out.ServerInterstitial_ID)
        .text("ServerApp_ID", &out.ServerApp_ID)
        .text("ServerRewarded_ID", &out.ServerRewarded_ID)
        .text("Final_DarvoID", &out.Final_DarvoID)
        .flag("TopBannerDarvo", &out.TopBannerDarvo)
        .flag("FirstDarvoatLEVEL", &out.FirstDarvoatLEVEL)
        .flag("FirstDarvoatPAUSE", &out.FirstDarvoatPAUSE)
        .flag("FirstdarvoatCOM", &out.FirstdarvoatCOM)
        .flag("FirstdarvoatFAIL", &out.FirstdarvoatFAIL)
        .flag("FirstdarvoatPLAYbtn", &out.FirstdarvoatPLAYbtn)
        .flag("uselocal", &out.uselocal)
        .flag("LoadLevelAd", &out.LoadLevelAd)
        .flag("PauseAd", &out.PauseAd)
        .flag("CompleteAd", &out.CompleteAd)
        .flag("FailAd", &out.FailAd)
        .flag("PlaybtnAd", &out.PlaybtnAd)
        .flag("ShowLoadingBanner", &out.ShowLoadingBanner)
        .flag("ShowTopBanner", &out.ShowTopBanner)
        .integer("Adtime", &out.Adtime)
        .flag("TimerAd", &out.TimerAd)
        .flag("FirstdarvoatTimerAdd", &out.FirstdarvoatTimerAdd);
    return record.read(text);
}
