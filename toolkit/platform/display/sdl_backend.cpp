// The SDL2 back end. Its thread owns every SDL object: it presents the damaged parts of the
// desktop at most 60 times a second, scaled to the window (high-DPI screens included), and
// turns mouse, wheel, keyboard and close events into window-system input.
#include "toolkit/platform/display/sdl_backend.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "toolkit/platform/display/screen.h"
#include "toolkit/platform/gpi/gpi.h"
#include "toolkit/platform/pm/input.h"
#include "toolkit/platform/pm/pm.h"

namespace {

struct State {
    std::mutex lock;
    std::condition_variable cv;
    bool ready = false, ok = false;
    std::atomic<bool> stop{false};
    unsigned long flush_requested = 0, flush_done = 0;
    std::thread thread;
};

State& state() {
    static auto* s = new State;
    return *s;
}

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

ULONG shift_flags(Uint16 mod) {
    ULONG f = 0;
    if (mod & KMOD_SHIFT) f |= KC_SHIFT;
    if (mod & KMOD_CTRL) f |= KC_CTRL;
    if (mod & KMOD_ALT) f |= KC_ALT;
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
    void follow() {
        HPOINTER p = WinQueryPointer(HWND_DESKTOP);
        if (p == shown_) return;
        shown_ = p;
        LONG w, h, hx, hy;
        std::vector<std::uint32_t> argb;
        if (!gpi_pointer_picture(p, &w, &h, &hx, &hy, &argb) || w <= 0 || h <= 0) return;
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

void run(State& st) {
    SIZEL size = screen_size();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    bool ok = SDL_Init(SDL_INIT_VIDEO) == 0;
    SDL_Window* win = nullptr;
    SDL_Renderer* ren = nullptr;
    SDL_Texture* tex = nullptr;
    if (ok) {
        win = SDL_CreateWindow("Trellis", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.cx, size.cy,
                               SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
        if (win) ren = SDL_CreateRenderer(win, -1, 0);
        if (!ren && win) ren = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
        if (ren) {
            // Logical size scales the desktop to the window and maps mouse positions back.
            SDL_RenderSetLogicalSize(ren, size.cx, size.cy);
            tex = SDL_CreateTexture(ren, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, size.cx, size.cy);
        }
        ok = tex != nullptr;
        if (!ok) std::fprintf(stderr, "trellis: SDL display unavailable (%s); running headless\n", SDL_GetError());
    }
    {
        std::lock_guard<std::mutex> g(st.lock);
        st.ready = true;
        st.ok = ok;
    }
    st.cv.notify_all();
    if (!ok) {
        if (tex) SDL_DestroyTexture(tex);
        if (ren) SDL_DestroyRenderer(ren);
        if (win) SDL_DestroyWindow(win);
        SDL_Quit();
        return;
    }
    SDL_StartTextInput();
    screen_damage(RECTL{0, 0, size.cx, size.cy});
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    bool full = true;
    LONG mouse_x = 0, mouse_y = 0;
    Cursor cursor;
    while (!st.stop.load()) {
        cursor.follow();
        SDL_Event ev;
        int waited = SDL_WaitEventTimeout(&ev, 8);
        while (waited) {
            switch (ev.type) {
                case SDL_QUIT: pm_input_close_frontmost(); break;
                case SDL_WINDOWEVENT:
                    if (ev.window.event == SDL_WINDOWEVENT_CLOSE) pm_input_close_frontmost();
                    if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) full = true;
                    break;
                case SDL_MOUSEMOTION:
                    mouse_x = ev.motion.x;
                    mouse_y = ev.motion.y;
                    pm_input_mouse_move(ev.motion.x, size.cy - 1 - ev.motion.y);
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    if (int b = pm_button(ev.button.button))
                        pm_input_mouse_button(b, ev.type == SDL_MOUSEBUTTONDOWN, ev.button.x, size.cy - 1 - ev.button.y);
                    break;
                case SDL_MOUSEWHEEL: {
                    // The wheel event has no position: use the pointer's last one.
                    int clicks = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
                    if (clicks) pm_input_wheel(mouse_x, size.cy - 1 - mouse_y, clicks);
                    break;
                }
                case SDL_TEXTINPUT: {
                    // UTF-8 to the single-byte code page: ASCII and Latin-1 pass, the rest is dropped.
                    const unsigned char* t = reinterpret_cast<const unsigned char*>(ev.text.text);
                    for (size_t i = 0; t[i];) {
                        unsigned c = t[i];
                        if (c < 0x80) {
                            ++i;
                        } else if ((c & 0xE0) == 0xC0 && t[i + 1]) {
                            c = ((c & 0x1F) << 6) | (t[i + 1] & 0x3F);
                            i += 2;
                        } else {
                            ++i;
                            while (t[i] && (t[i] & 0xC0) == 0x80) ++i;
                            continue;
                        }
                        // The space came with its key press already (character and
                        // virtual key in one, as the system sends it): a second one
                        // would toggle a list item straight back.
                        if (c > 32 && c <= 255) pm_input_char(KC_CHAR | shift_flags(SDL_GetModState()), 1, 0, static_cast<USHORT>(c), 0);
                    }
                    break;
                }
                case SDL_KEYDOWN:
                case SDL_KEYUP: {
                    SDL_Keycode k = ev.key.keysym.sym;
                    USHORT vk = virtual_key(k), ch = key_char(k);
                    if (vk == VK_TAB && (ev.key.keysym.mod & KMOD_SHIFT)) vk = VK_BACKTAB;
                    ULONG f = shift_flags(ev.key.keysym.mod) | KC_SCANCODE;
                    if (ev.type == SDL_KEYUP) f |= KC_KEYUP;
                    if (ev.key.repeat) f |= KC_PREVDOWN;
                    if (vk) f |= KC_VIRTUALKEY;
                    if (ch) f |= KC_CHAR;
                    // Control+letter gives the control character, which text input does not.
                    if ((ev.key.keysym.mod & KMOD_CTRL) && k >= SDLK_a && k <= SDLK_z) {
                        ch = static_cast<USHORT>(k - SDLK_a + 'a');
                        f |= KC_CHAR;
                    }
                    UCHAR sc = static_cast<UCHAR>(ev.key.keysym.scancode & 0xFF);
                    if (vk || ch || ev.type == SDL_KEYUP) pm_input_char(f, 1, sc, ch, vk);
                    break;
                }
                default: break;
            }
            waited = SDL_PollEvent(&ev);
        }
        unsigned long want_flush;
        {
            std::lock_guard<std::mutex> g(st.lock);
            want_flush = st.flush_requested;
        }
        auto now = std::chrono::steady_clock::now();
        bool due = now - last >= std::chrono::milliseconds(16) || want_flush != st.flush_done;
        if (!due) continue;
        Region dmg = screen_take_damage();
        if (full) dmg = Region(RECTL{0, 0, size.cx, size.cy});
        if (!dmg.empty()) {
            RECTL b = dmg.bounds();
            SDL_Rect r{b.xLeft, size.cy - b.yTop, b.xRight - b.xLeft, b.yTop - b.yBottom};
            {
                std::lock_guard<std::mutex> g(screen_lock());
                ScreenBuffer& sb = screen_buffer();
                SDL_UpdateTexture(tex, &r, sb.pixels.data() + static_cast<size_t>(r.y) * sb.width + r.x,
                                  static_cast<int>(sb.width * 4));
            }
            SDL_RenderClear(ren);
            SDL_RenderCopy(ren, tex, nullptr, nullptr);
            SDL_RenderPresent(ren);
            last = now;
            full = false;
        }
        if (want_flush != st.flush_done) {
            std::lock_guard<std::mutex> g(st.lock);
            st.flush_done = want_flush;
            st.cv.notify_all();
        }
    }
    cursor.release();
    SDL_DestroyTexture(tex);
    SDL_DestroyRenderer(ren);
    SDL_DestroyWindow(win);
    SDL_Quit();
}

}  // namespace

bool sdl_backend_start() {
    State& st = state();
    st.thread = std::thread([&st] { run(st); });
    std::unique_lock<std::mutex> g(st.lock);
    st.cv.wait(g, [&] { return st.ready; });
    if (!st.ok) {
        g.unlock();
        st.thread.join();
        return false;
    }
    // The thread lives as long as the process; it is detached so that exit() need not join it.
    st.thread.detach();
    return true;
}

void sdl_backend_stop() { state().stop.store(true); }

void sdl_backend_flush() {
    State& st = state();
    std::unique_lock<std::mutex> g(st.lock);
    if (!st.ok || st.stop.load()) return;
    unsigned long ticket = ++st.flush_requested;
    st.cv.wait_for(g, std::chrono::seconds(2), [&] { return st.flush_done >= ticket; });
}
