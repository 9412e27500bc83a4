// The headless back end: the desktop lives in memory only, for tests, scripts and machines
// without a display. Screenshots and the driver see it all the same.
#include "toolkit/platform/display/backend.h"

namespace {

class Headless final : public DisplayBackend {
public:
    DisplayKind kind() const override { return DisplayKind::headless; }
    bool shows_window() const override { return false; }
    bool create(SIZEL, int) override { return true; }
    void present(const Region&) override {}
    void wait_events(int) override {}
    void wake() override {}
    bool clipboard_text(std::string*) override { return false; }
    void set_clipboard_text(const std::string&) override {}
    void set_title(const std::string&) override {}
    void destroy() override {}
};

}  // namespace

DisplayBackend& headless_backend() {
    static auto* b = new Headless;
    return *b;
}
