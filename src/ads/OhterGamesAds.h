#pragma once
// A store link for a button: opens the page of the game's other titles.

#include "platform/core/Object.h"

#include <string>

namespace sc {
template <class T>
class TypeBinder;
}

class OhterGamesAds : public sc::Component {
public:
    std::string AppURL;  // the store page (scene value)

    void taketostore();

    static void bind(sc::TypeBinder<OhterGamesAds>& b);
};
