#pragma once
// Starts the analytics SDK: checks its dependencies once when the component starts and keeps the
// SDK's default app once the check has succeeded. Events are logged by their call sites and do
// not wait for the check.

#include "platform/analytics/Analytics.h"
#include "platform/core/Object.h"

#include <memory>

namespace sc {
template <class T>
class TypeBinder;
}

class Firebase_Plugin : public sc::Component {
public:
    std::shared_ptr<sc::AnalyticsApp> app;  // empty until the check succeeds, and if it fails

    void Start() override;

    static void bind(sc::TypeBinder<Firebase_Plugin>& b);
};
