/*
 * Overlays an optional JSON file on the ad settings the caller passes in. Checks on the file as a
 * whole come first and end the read with one warning; after that each value is judged alone, so a
 * bad one adds a warning and keeps its earlier setting while the rest still apply. A file that
 * does not exist gives no warnings and changes nothing.
 */
#include "platform/ads/AdRunSettings.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>

namespace sc::ads {

namespace {

using nlohmann::json;

// Copies checked values out of JSON objects and words the complaints. It holds a reference to the
// caller's warning list, which must outlive it.
class Reader {
public:
    Reader(std::string file, std::vector<std::string>& warnings) : file_(std::move(file)), warnings_(warnings) {}

    void number(const json& object, const char* name, const std::string& where, double low, double high,
                double& out) {
        const auto it = object.find(name);
        if (it == object.end()) return;
        // Both bounds are allowed values. On a wrong type or range `out` is not touched, so
        // whatever it held before the call stands.
        if (it->is_number() && std::isfinite(it->get<double>()) && it->get<double>() >= low &&
            it->get<double>() <= high)
            out = it->get<double>();
        else
            warn(std::string(name) + where + " must be a number from " + format(low) + " to " + format(high));
    }
    void flag(const json& object, const char* name, const std::string& where, bool& out) {
        const auto it = object.find(name);
        if (it == object.end()) return;
        if (it->is_boolean()) out = it->get<bool>();
        else warn(std::string(name) + where + " must be true or false");
    }
    void network(const json& root, const char* name, LocalNetworkSettings& out) {
        const auto it = root.find(name);
        if (it == root.end()) return;
        if (!it->is_object()) return warn(std::string(name) + " must be an object");
        // Completes the warning text, as in "fillRate of primary must be a number from 0 to 1".
        const std::string where = std::string(" of ") + name;
        flag(*it, "present", where, out.present);
        number(*it, "loadDelaySeconds", where, 0, 3600, out.loadDelaySeconds);
        number(*it, "fillRate", where, 0, 1, out.fillRate);
    }
    void warn(const std::string& text) { warnings_.push_back(file_ + ": " + text); }

private:
    static std::string format(double v) {
        // to_string gives six decimals, so 3600 arrives as "3600.000000"; cutting the zeros leaves
        // "3600." and then the point goes too. 0.001 stays "0.001".
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }
    std::string file_;
    std::vector<std::string>& warnings_;
};

}  // namespace

std::vector<std::string> readAdSettingsFile(const std::filesystem::path& file, AdRunSettings& settings) {
    std::vector<std::string> warnings;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return warnings;
    Reader r(file.string(), warnings);
    // If the size cannot be read, file_size returns the largest possible value, so that case is
    // refused here as well.
    if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) > (1u << 20)) {
        r.warn("not a regular file of at most 1 MiB; the default ad settings are used");
        return warnings;
    }
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // With exceptions turned off, bad syntax comes back as a discarded value, which the next check
    // catches; an empty file ends there too.
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        r.warn("not a JSON object; the default ad settings are used");
        return warnings;
    }
    if (const auto it = root.find("configUrl"); it != root.end()) {
        if (it->is_string()) settings.configUrl = it->get<std::string>();
        else r.warn("configUrl must be a text");
    }
    r.number(root, "requestTimeoutSeconds", "", 0.001, 3600, settings.requestTimeoutSeconds);
    if (root.contains("closeAfterSeconds")) {
        // -1 lies outside the accepted 0 to 3600, so it still being there means the value was
        // rejected. 0 is a valid setting and gets through.
        double close = -1;
        r.number(root, "closeAfterSeconds", "", 0, 3600, close);
        if (close >= 0) settings.closeAfterSeconds = close;
    }
    if (const auto it = root.find("seed"); it != root.end()) {
        // Negative numbers and anything written with a fraction, even 1.0, are refused.
        if (it->is_number_unsigned()) settings.seed = it->get<uint64_t>();
        else r.warn("seed must be a whole number from 0");
    }
    r.network(root, "primary", settings.primary);
    r.network(root, "secondary", settings.secondary);
    return warnings;
}

}  // namespace sc::ads
