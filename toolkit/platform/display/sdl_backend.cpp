// The SDL2 back end: a host window showing the desktop, each desktop pixel as a whole square
// of host pixels, and the host's mouse, wheel, keyboard, close and clipboard turned into the
// window system's. Every SDL call happens on the display thread, wake() excepted.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "toolkit/platform/display/backend.h"
#include "toolkit/platform/gpi/gpi.h"
#include "toolkit/platform/pm/input.h"
#include "toolkit/platform/pm/pm.h"

namespace {

// Virtual keys for the SDL keys that have one; 0 for the rest.
USHORT virtual_key(SDL_Keycode k) {
    switch (k) {
        case SDLK_BACKSPACE: return VK_BACKSPACE;
        case SDLK_TAB: return VK_TAB;
        case SDLK_RETURN: return VK_NEWLINE;
        case SDLK_KP_ENTER: return VK_ENTER;
        case SDLK_ESCAPE: return VK_ESC;
        case SDLK_SPACE: return VK_SPACE;
        case SDLK_PAGEUP: return VK_PAGEUP;
        case SDLK_PAGEDOWN: return VK_PAGEDOWN;
        case SDLK_END: return VK_END;
        case SDLK_HOME: return VK_HOME;
        case SDLK_LEFT: return VK_LEFT;
        case SDLK_UP: return VK_UP;
        case SDLK_RIGHT: return VK_RIGHT;
        case SDLK_DOWN: return VK_DOWN;
        case SDLK_INSERT: return VK_INSERT;
        case SDLK_DELETE: return VK_DELETE;
        case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
        case SDLK_LCTRL: case SDLK_RCTRL: return VK_CTRL;
        case SDLK_LALT: return VK_ALT;
        case SDLK_RALT: return VK_ALTGRAF;
        case SDLK_CAPSLOCK: return VK_CAPSLOCK;
        case SDLK_F1: case SDLK_F2: case SDLK_F3: case SDLK_F4: case SDLK_F5: case SDLK_F6:
        case SDLK_F7: case SDLK_F8: case SDLK_F9: case SDLK_F10: case SDLK_F11: case SDLK_F12:
            return static_cast<USHORT>(VK_F1 + (k - SDLK_F1));
        default: return 0;
    }
}

// Keys whose press also carries a character, as the system reports them.
USHORT key_char(SDL_Keycode k) {
    switch (k) {
        case SDLK_BACKSPACE: return 8;
        case SDLK_TAB: return 9;
        case SDLK_RETURN: case SDLK_KP_ENTER: return 13;
        case SDLK_ESCAPE: return 27;
        case SDLK_SPACE: return ' ';
        default: return 0;
    }
}

// The modifier a key is, as an SDL_Keymod bit; 0 for other keys.
Uint16 modifier_bit(SDL_Keycode k) {
    switch (k) {
        case SDLK_LSHIFT: return KMOD_LSHIFT;
        case SDLK_RSHIFT: return KMOD_RSHIFT;
        case SDLK_LCTRL: return KMOD_LCTRL;
        case SDLK_RCTRL: return KMOD_RCTRL;
        case SDLK_LALT: return KMOD_LALT;
        case SDLK_RALT: return KMOD_RALT;
        default: return 0;
    }
}

// The right Alt key is AltGr, which types characters rather than making chords.
ULONG shift_flags(Uint16 mod) {
    ULONG f = 0;
    if (mod & KMOD_SHIFT) f |= KC_SHIFT;
    if (mod & KMOD_CTRL) f |= KC_CTRL;
    if (mod & KMOD_LALT) f |= KC_ALT;
    return f;
}

int pm_button(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return 1;
        case SDL_BUTTON_RIGHT: return 2;
        case SDL_BUTTON_MIDDLE: return 3;
        default: return 0;
    }
}

// Shows the window system's current pointer as the SDL window's cursor.
class Cursor {
public:
    ~Cursor() { release(); }
    void release() {
        if (cursor_) SDL_FreeCursor(cursor_);
        cursor_ = nullptr;
    }
    // `scale` host pixels per desktop pixel, as the desktop is shown.
    void follow(int scale) {
        HPOINTER p = WinQueryPointer(HWND_DESKTOP);
        if (p == shown_) return;
        shown_ = p;
        LONG w, h, hx, hy;
        std::vector<std::uint32_t> argb;
        if (!gpi_pointer_picture(p, &w, &h, &hx, &hy, &argb) || w <= 0 || h <= 0) return;
        if (scale > 1) {
            std::vector<std::uint32_t> big(argb.size() * scale * scale);
            for (LONG y = 0; y < h * scale; ++y)
                for (LONG x = 0; x < w * scale; ++x)
                    big[static_cast<size_t>(y) * w * scale + x] = argb[static_cast<size_t>(y / scale) * w + x / scale];
            argb.swap(big);
            w *= scale, h *= scale, hx *= scale, hy *= scale;
        }
        SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!surf) return;
        SDL_Cursor* c = SDL_CreateColorCursor(surf, hx, h - 1 - hy);
        SDL_FreeSurface(surf);
        if (!c) return;
        SDL_SetCursor(c);
        if (cursor_) SDL_FreeCursor(cursor_);
        cursor_ = c;
    }

private:
    HPOINTER shown_ = 0;
    SDL_Cursor* cursor_ = nullptr;
};


// The whole factor for a host of `dpi` dots per inch: the nearest to dpi / 96, at least 1,
// and small enough for the window to fit the host's screen.
int scale_for_host(SIZEL size) {
    float ddpi = 0;
    int s = 1;
    if (SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) s = std::max(1, static_cast<int>(std::lround(ddpi / 96.0f)));
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        while (s > 1 && (size.cx * s > usable.w || size.cy * s > usable.h)) --s;
    return s;
}

class Sdl final : public DisplayBackend {
public:
    DisplayKind kind() const override { return DisplayKind::sdl; }
    bool shows_window() const override { return true; }

    bool create(SIZEL size, int scale) override {
        size_ = size;
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        // Replicated pixels, never blended ones.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        bool ok = SDL_Init(SDL_INIT_VIDEO) == 0;
        // Without a server SDL settles for a window in memory that nobody sees; unless asked
        // for by name, that is no display at all.
        const char* driver = ok ? SDL_GetCurrentVideoDriver() : nullptr;
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        if (ok && driver && (!asked || !*asked) && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
            SDL_Quit();
            SDL_SetError("no X or Wayland server to show a window on");
            ok = false;
        }
        if (ok) {
            scale_ = scale > 0 ? scale : scale_for_host(size);
            wake_event_ = SDL_RegisterEvents(1);
            win_ = SDL_CreateWindow("Trellis", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.cx * scale_, size.cy * scale_,
                                    SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
            if (win_) ren_ = SDL_CreateRenderer(win_, -1, 0);
            if (!ren_ && win_) ren_ = SDL_CreateRenderer(win_, -1, SDL_RENDERER_SOFTWARE);
            if (ren_) {
                // Where the host counts in points of several pixels, the window shrinks to give
                // exactly `scale_` pixels per desktop pixel.
                int pw = 0, ph = 0, ww = 0, wh = 0;
                SDL_GetRendererOutputSize(ren_, &pw, &ph);
                SDL_GetWindowSize(win_, &ww, &wh);
                if (ww > 0 && pw > ww && pw % ww == 0) SDL_SetWindowSize(win_, size.cx * scale_ * ww / pw, size.cy * scale_ * ww / pw);
                // The logical size maps mouse positions back to desktop pixels; the integer
                // scale keeps whole pixels when the window is resized.
                SDL_RenderSetLogicalSize(ren_, size.cx, size.cy);
                SDL_RenderSetIntegerScale(ren_, SDL_TRUE);
                tex_ = SDL_CreateTexture(ren_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, size.cx, size.cy);
            }
            ok = wake_event_ != static_cast<Uint32>(-1) && tex_ != nullptr;
        }
        // Without a host window the desktop lives on in memory; the user must hear why nothing shows.
        if (!ok) {
            std::fprintf(stderr, "trellis: SDL display unavailable (%s); running headless\n", SDL_GetError());
            destroy();
            return false;
        }
        SDL_StartTextInput();
        return true;
    }

    void present(const Region& damage) override {
        RECTL b = damage.bounds();
        SDL_Rect r{b.xLeft, size_.cy - b.yTop, b.xRight - b.xLeft, b.yTop - b.yBottom};
        {
            std::lock_guard<std::mutex> g(screen_lock());
            ScreenBuffer& sb = screen_buffer();
            SDL_UpdateTexture(tex_, &r, sb.pixels.data() + static_cast<size_t>(r.y) * sb.width + r.x, static_cast<int>(sb.width * 4));
        }
        SDL_RenderClear(ren_);
        SDL_RenderCopy(ren_, tex_, nullptr, nullptr);
        SDL_RenderPresent(ren_);
    }

    void wait_events(int timeout_ms) override {
        cursor_.follow(scale_);
        SDL_Event ev;
        int got = timeout_ms < 0 ? SDL_WaitEvent(&ev) : SDL_WaitEventTimeout(&ev, timeout_ms);
        while (got) {
            handle(ev);
            got = SDL_PollEvent(&ev);
        }
        cursor_.follow(scale_);
    }

    void wake() override {
        SDL_Event ev{};
        ev.type = wake_event_;
        SDL_PushEvent(&ev);
    }

    bool clipboard_text(std::string* text) override {
        if (!SDL_HasClipboardText()) return false;
        char* t = SDL_GetClipboardText();
        if (!t) return false;
        // UTF-8 from the host, Latin-1 here: what the code page cannot show is left out.
        text->clear();
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(t); *p;) {
            unsigned c = 0;
            if (!next_latin1(&p, &c)) continue;
            text->push_back(static_cast<char>(c));
        }
        SDL_free(t);
        return true;
    }

    void set_clipboard_text(const std::string& text) override {
        SDL_SetClipboardText(to_utf8(text).c_str());
    }

    void set_title(const std::string& title) override {
        SDL_SetWindowTitle(win_, to_utf8(title).c_str());
    }

    void destroy() override {
        cursor_.release();
        if (tex_) SDL_DestroyTexture(tex_);
        if (ren_) SDL_DestroyRenderer(ren_);
        if (win_) SDL_DestroyWindow(win_);
        tex_ = nullptr, ren_ = nullptr, win_ = nullptr;
        SDL_Quit();
    }

private:
    // The host speaks UTF-8; texts here are Latin-1.
    static std::string to_utf8(const std::string& latin1) {
        std::string out;
        for (unsigned char c : latin1) {
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
            } else {
                out.push_back(static_cast<char>(0xC0 | (c >> 6)));
                out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
        return out;
    }

    // One character of UTF-8 at *p as Latin-1; false (and past it) when it has none there.
    static bool next_latin1(const unsigned char** p, unsigned* out) {
        const unsigned char* t = *p;
        unsigned c = t[0];
        if (c < 0x80) {
            *p = t + 1;
            *out = c;
            return true;
        }
        if ((c & 0xE0) == 0xC0 && (t[1] & 0xC0) == 0x80) {
            *p = t + 2;
            *out = ((c & 0x1F) << 6) | (t[1] & 0x3F);
            return *out <= 0xFF;
        }
        ++t;
        while (*t && (*t & 0xC0) == 0x80) ++t;
        *p = t;
        return false;
    }

    LONG desktop_y(int y) const { return size_.cy - 1 - y; }

    void handle(const SDL_Event& ev) {
        switch (ev.type) {
            case SDL_QUIT: pm_input_close_frontmost(); break;
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: pm_input_close_frontmost(); break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED: screen_damage(RECTL{0, 0, size_.cx, size_.cy}); break;
                    // Keys let go elsewhere never reach us: start again from none held.
                    case SDL_WINDOWEVENT_FOCUS_LOST: held_ = 0; break;
                    default: break;
                }
                break;
            case SDL_MOUSEMOTION:
                mouse_x_ = ev.motion.x;
                mouse_y_ = ev.motion.y;
                pm_input_mouse_move(ev.motion.x, desktop_y(ev.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (int b = pm_button(ev.button.button))
                    pm_input_mouse_button(b, ev.type == SDL_MOUSEBUTTONDOWN, ev.button.x, desktop_y(ev.button.y));
                break;
            case SDL_MOUSEWHEEL: {
                // The wheel event has no position: use the pointer's last one.
                int clicks = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
                if (clicks) pm_input_wheel(mouse_x_, desktop_y(mouse_y_), clicks);
                break;
            }
            case SDL_TEXTINPUT: text(ev.text.text); break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: key(ev.key); break;
            default: break;
        }
    }

    // Typed text, in the single-byte code page: ASCII and Latin-1 pass, the rest is dropped.
    void text(const char* utf8) {
        // With Ctrl or Alt held the key press itself carried the character (a chord, not text).
        if (held_ & (KMOD_CTRL | KMOD_LALT)) return;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
            unsigned c = 0;
            if (!next_latin1(&p, &c)) continue;
            // The space came with its key press already (character and virtual key in one, as
            // the system sends it): a second one would toggle a list item straight back.
            if (c > 32 && c <= 255) pm_input_char(KC_CHAR | shift_flags(held_), 1, 0, static_cast<USHORT>(c), 0);
        }
    }

    void key(const SDL_KeyboardEvent& e) {
        SDL_Keycode k = e.keysym.sym;
        bool up = e.type == SDL_KEYUP;
        // Modifiers as the key events themselves tell them, in order: SDL's own state lags
        // behind when its window has only just taken the focus, and a quick chord is lost.
        if (Uint16 bit = modifier_bit(k)) held_ = static_cast<Uint16>(up ? held_ & ~bit : held_ | bit);
        USHORT vk = virtual_key(k), ch = key_char(k);
        if (vk == VK_TAB && (held_ & KMOD_SHIFT)) vk = VK_BACKTAB;
        ULONG f = shift_flags(held_) | KC_SCANCODE;
        if (up) f |= KC_KEYUP;
        if (e.repeat) f |= KC_PREVDOWN;
        if (vk) f |= KC_VIRTUALKEY;
        if (ch) f |= KC_CHAR;
        // Control or Alt with a letter or digit is a chord: the key carries its character,
        // which text input does not give.
        bool letter = (k >= SDLK_a && k <= SDLK_z) || (k >= SDLK_0 && k <= SDLK_9);
        if ((held_ & (KMOD_CTRL | KMOD_LALT)) && letter) {
            ch = static_cast<USHORT>(k);
            f |= KC_CHAR;
        }
        UCHAR sc = static_cast<UCHAR>(e.keysym.scancode & 0xFF);
        if (vk || ch || up) pm_input_char(f, 1, sc, ch, vk);
    }

    SIZEL size_{0, 0};
    int scale_ = 1;
    SDL_Window* win_ = nullptr;
    SDL_Renderer* ren_ = nullptr;
    SDL_Texture* tex_ = nullptr;
    Uint32 wake_event_ = static_cast<Uint32>(-1);
    LONG mouse_x_ = 0, mouse_y_ = 0;
    Uint16 held_ = 0;  // modifier keys down, as SDL_Keymod bits
    Cursor cursor_;
};

}  // namespace

DisplayBackend& sdl_backend() {
    static auto* b = new Sdl;
    return *b;
}
