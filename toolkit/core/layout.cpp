// Box packing and the layout routine. The arithmetic is deliberately the historical one:
// single-precision ratios, truncation toward zero and a one-pixel rounding correction in the
// outermost box, so that windows come out pixel for pixel as they always have.
#include <algorithm>
#include <cstring>
#include "toolkit/core/internal.h"

namespace tl {

namespace {

int text_height(HWND control, const char* text) {
    HPS hps = WinGetPS(control);
    POINTL pts[TXTBOX_COUNT] = {};
    GpiQueryTextBox(hps, (LONG)std::strlen(text), const_cast<char*>(text), TXTBOX_COUNT, pts);
    WinReleasePS(hps);
    return pts[TXTBOX_TOPLEFT].y - pts[TXTBOX_BOTTOMLEFT].y;
}

// Places a window at a top-left position inside its box. The window manager keeps children
// at their distance from a parent's bottom edge; a box that changes height therefore moves
// its packed children by the difference, so they keep their place below its top edge.
void place(HWND box, HWND hwnd, int x, int y, int w, int h) {
    int hb = window_height(box);
    BoxRecord* s = box_of(hwnd);
    int old = s ? window_height(hwnd) : h;
    WinSetWindowPos(hwnd, HWND_TOP, x, hb - y - h, w, h, SWP_MOVE | SWP_SIZE | SWP_ZORDER);
    if (!s || old == h) return;
    for (int i = 0; i < s->count; ++i) {
        HWND c = s->items[i].hwnd;
        if (HWND wrapper = (HWND)(uintptr_t)tl_window_get_data(c, "_tl_combo_box")) c = wrapper;
        SWP swp{};
        if (WinQueryWindowPos(c, &swp)) WinSetWindowPos(c, 0, swp.x, swp.y + (h - old), 0, 0, SWP_MOVE);
    }
}

void layout(BoxRecord* b, int d, int X, int Y, int& Rx, int& Ry, int& Fx, int& Fy, int n) {
    int uRx = Rx, uRy = Ry, uFx = Fx, uFy = Fy;
    const bool vert = b->type == BOXVERT;

    Rx += 2 * b->pad;
    Ry += 2 * b->pad;

    if (b->grouphwnd) {
        int len = WinQueryWindowTextLength(b->grouphwnd);
        int th = 0;
        if (len > 0) {
            std::string text((size_t)len + 1, '\0');
            WinQueryWindowText(b->grouphwnd, len + 1, text.data());
            text.resize(std::strlen(text.c_str()));
            if (!text.empty()) th = text_height(b->grouphwnd, text.c_str());
        }
        b->groupvsize = th ? th + 3 : 6;
        b->grouphsize = 6;
        Rx += b->grouphsize;
        Fx += b->grouphsize;
        Ry += b->groupvsize;
        Fy += b->groupvsize;
    }

    int Mx = 0, My = 0, Px = 0, Py = 0;
    for (int i = 0; i < b->count; ++i) {
        BoxItem& k = b->items[i];
        BoxRecord* s = k.type == TYPEBOX ? box_of(k.hwnd) : nullptr;
        if (s) {
            int cRx = Rx, cRy = Ry, cFx = Fx + 2 * s->pad, cFy = Fy + 2 * s->pad;
            if (n == 2) {
                layout(s, d + 1, X, Y, cRx, cRy, cFx, cFy, 1);
                s->minwidth = cFx - Fx;
                s->minheight = cFy - Fy;
                k.width = s->width = cRx - Rx;
                k.height = s->height = cRy - Ry;
                s->parentxratio = b->xratio;
                s->parentyratio = b->yratio;
                s->parentpad = s->pad;
                s->xratio = b->xratio;
                s->yratio = b->yratio;
                if (vert) {
                    int t = 2 * k.pad + 2 * s->pad + s->groupvsize;
                    if (k.width - t != 0)
                        s->xratio = ((float)k.width * b->xratio - (float)t) / (float)(k.width - t);
                } else if (k.width - s->minwidth != 0) {
                    s->xratio = ((float)k.width * b->xratio - (float)s->minwidth) / (float)(k.width - s->minwidth);
                }
                if (!vert) {
                    int t = 2 * k.pad + 2 * s->pad + s->grouphsize;
                    if (k.height - t != 0)
                        s->yratio = ((float)k.height * b->yratio - (float)t) / (float)(k.height - t);
                } else if (k.height - s->minheight != 0) {
                    s->yratio = ((float)k.height * b->yratio - (float)s->minheight) / (float)(k.height - s->minheight);
                }
                cRx = Rx;
                cRy = Ry;
                cFx = Fx + 2 * s->pad;
                cFy = Fy + 2 * s->pad;
            }
            layout(s, d + 1, X, Y, cRx, cRy, cFx, cFy, n);
            k.width = s->usedpadx = cRx - Rx;
            k.height = s->usedpady = cRy - Ry;
        }

        if (n > 1 && d > 0) {
            if (vert) {
                int t = 2 * k.pad + 2 * b->parentpad + b->grouphsize;
                k.xratio = b->usedpadx - t == 0
                               ? 1.0f
                               : ((float)b->width * b->parentxratio - (float)t) / (float)(b->usedpadx - t);
            } else {
                k.xratio = b->usedpadx - b->minwidth == 0
                               ? 1.0f
                               : ((float)b->width * b->parentxratio - (float)b->minwidth) /
                                     (float)(b->usedpadx - b->minwidth);
            }
            if (!vert) {
                int t = 2 * k.pad + 2 * b->parentpad + b->groupvsize;
                k.yratio = b->usedpady - t == 0
                               ? 1.0f
                               : ((float)b->height * b->parentyratio - (float)t) / (float)(b->usedpady - t);
            } else {
                k.yratio = b->usedpady - b->minheight == 0
                               ? 1.0f
                               : ((float)b->height * b->parentyratio - (float)b->minheight) /
                                     (float)(b->usedpady - b->minheight);
            }
            if (s) {
                s->parentxratio = k.xratio;
                s->parentyratio = k.yratio;
            }
        } else {
            k.xratio = b->xratio;
            k.yratio = b->yratio;
        }

        if (vert) {
            int w = 2 * k.pad + k.width;
            Mx = std::max(Mx, w);
            Px = std::max(Px, k.hsize ? 2 * k.pad : w);
        } else if (k.width != -1) {
            Rx += 2 * k.pad + k.width;
            Fx += k.hsize ? 2 * k.pad : 2 * k.pad + k.width;
        }
        if (!vert) {
            int h = 2 * k.pad + k.height;
            My = std::max(My, h);
            Py = std::max(Py, k.vsize ? 2 * k.pad : h);
        } else if (k.height != -1) {
            Ry += 2 * k.pad + k.height;
            Fy += k.vsize ? 2 * k.pad : 2 * k.pad + k.height;
        }
    }

    Rx += Mx;
    Ry += My;
    Fx += Px;
    Fy += Py;

    int cx = b->pad, cy = b->pad;
    if (b->grouphwnd) {
        cx += 3;
        cy += b->groupvsize - 3;
    }
    if (n == 1) return;

    for (int i = 0; i < b->count; ++i) {
        BoxItem& k = b->items[i];
        if (k.hsize && vert) k.width = Mx - 2 * k.pad;
        if (k.vsize && !vert) k.height = My - 2 * k.pad;
        BoxRecord* s = k.type == TYPEBOX ? box_of(k.hwnd) : nullptr;
        if (!s) continue;
        if (d > 0) {
            if (vert) {
                float v = (float)(s->usedpadx - 2 * k.pad - 2 * b->pad);
                s->xratio = v == 0.0f ? b->xratio : ((float)k.width * b->xratio - (float)(2 * k.pad + 2 * b->pad)) / v;
                s->width = k.width;
            } else {
                float v = (float)(s->usedpady - 2 * k.pad - 2 * b->pad);
                s->yratio = v == 0.0f ? b->yratio : ((float)k.height * b->yratio - (float)(2 * k.pad + 2 * b->pad)) / v;
                s->height = k.height;
            }
        }
        layout(s, d + 1, X, Y, uRx, uRy, uFx, uFy, 3);
    }

    for (int i = 0; i < b->count; ++i) {
        BoxItem& k = b->items[i];
        int w = k.width, h = k.height;
        int ex = (int)((float)w * k.xratio - (float)w);
        int ey = (int)((float)h * k.yratio - (float)h);
        if (w <= 0 || h <= 0) continue;
        if (d == 0) {
            ++ex;
            ++ey;
        }
        if (!k.vsize) ey = 0;
        if (!k.hsize) ex = 0;
        int x = cx + k.pad, y = cy + k.pad, W = w + ex, H = h + ey;
        std::string cls = class_name(k.hwnd);
        if (cls == WC_COMBOBOX) {
            HWND wrapper = (HWND)(uintptr_t)tl_window_get_data(k.hwnd, "_tl_combo_box");
            WinSetWindowPos(k.hwnd, HWND_TOP, 0, -100, W, H + 100, SWP_MOVE | SWP_SIZE | SWP_ZORDER);
            if (wrapper) place(b->hwnd, wrapper, x, y, W, H);
        } else if (cls == WC_ENTRYFIELD) {
            place(b->hwnd, k.hwnd, x + 3, y + 3, W - 6, H - 6);
        } else if (cls == WC_NOTEBOOK) {
            place(b->hwnd, k.hwnd, x, y, W, H);
            notebook_layout_pages(k.hwnd);
        } else {
            // Scroll boxes and split bars take their slot; their inner layouts come with their
            // own procedures.
            place(b->hwnd, k.hwnd, x, y, W, H);
            inner_layout(k.hwnd, W, H);
            BoxRecord* s = k.type == TYPEBOX ? box_of(k.hwnd) : nullptr;
            if (s && s->grouphwnd) WinSetWindowPos(s->grouphwnd, 0, 0, 0, W, H, SWP_MOVE | SWP_SIZE);
        }
        if (vert)
            cy += 2 * k.pad + h + ey;
        else
            cx += 2 * k.pad + w + ex;
    }
}

}  // namespace

bool box_resize(BoxRecord* box, int x, int y) {
    if (!box || !x || !y) return false;
    int Rx = 0, Ry = 0, Fx = 0, Fy = 0;
    layout(box, 0, x, y, Rx, Ry, Fx, Fy, 1);
    if (Rx - Fx == 0 || Ry - Fy == 0) return false;
    box->xratio = (float)(x - Fx) / (float)(Rx - Fx);
    box->yratio = (float)(y - Fy) / (float)(Ry - Fy);
    Rx = Ry = Fx = Fy = 0;
    layout(box, 0, x, y, Rx, Ry, Fx, Fy, 2);
    return true;
}

void box_measure(BoxRecord* box, int x, int y, int& Rx, int& Ry) {
    int Fx = 0, Fy = 0;
    Rx = Ry = 0;
    layout(box, 0, x, y, Rx, Ry, Fx, Fy, 1);
}

void notebook_layout_page(HWND notebook, ULONG pageid) {
    HWND page = (HWND)LONGFROMMR(WinSendMsg(notebook, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(pageid), 0));
    BoxRecord* box = box_of(page);
    if (!box) return;
    LONG x = 0, y = 0;
    ULONG w = 0, h = 0;
    tl_window_get_pos_size(notebook, &x, &y, &w, &h);
    RECTL r{x, y, x + (LONG)w, y + (LONG)h};
    WinSendMsg(notebook, BKM_CALCPAGERECT, MPFROMP(&r), MPFROMLONG(TRUE));
    box_resize(box, r.xRight - r.xLeft, r.yTop - r.yBottom);
}

void notebook_layout_pages(HWND notebook) {
    ULONG page = LONGFROMMR(WinSendMsg(notebook, BKM_QUERYPAGEID, 0, MPFROMLONG(0x00400004)));
    for (int guard = 0; page && guard < 100000; ++guard) {
        notebook_layout_page(notebook, page);
        page = LONGFROMMR(WinSendMsg(notebook, BKM_QUERYPAGEID, MPFROMLONG(page), MPFROMLONG(0x00400008)));
    }
}

void pack(HWND box, HWND item, int index, int width, int height, int hsize, int vsize, int pad, const char* funcname) {
    if (box == item) {
        tl_messagebox(funcname, 64, "Danger! Danger! Will Robinson; box and item are the same!");
        return;
    }
    if (!is_handle(box) || !is_handle(item)) return;
    HWND target = box;
    if (HWND client = WinWindowFromID(box, FID_CLIENT)) {
        HWND inner = (HWND)(uintptr_t)tl_window_get_data(box, "_tl_box");
        if (inner) {
            target = inner;
        } else {
            target = client;
            hsize = vsize = 1;
        }
    }
    BoxRecord* b = box_of(target);
    if (!b) return;
    if (target == item) {
        tl_messagebox(funcname, 64, "Danger! Danger! Will Robinson; box and item are the same!");
        return;
    }
    HWND wrapper = (HWND)(uintptr_t)tl_window_get_data(item, "_tl_combo_box");

    index = std::clamp(index, 0, b->count);
    auto* items = new BoxItem[(size_t)b->count + 1]();
    for (int i = 0, j = 0; i < b->count; ++i, ++j) {
        if (j == index) ++j;
        items[j] = b->items[i];
    }

    if (vsize && !height) height = 1;
    if (hsize && !width) width = 1;

    std::string cls = class_name(item);
    int type = TYPEITEM;
    if (cls == WC_FRAME) {
        type = TYPEBOX;
    } else {
        if (!width && !hsize)
            tl_messagebox(funcname, 64, "Width and expand Horizonal both unset for box: %x item: %x", target, item);
        if (!height && !vsize)
            tl_messagebox(funcname, 64, "Height and expand Vertical both unset for box: %x item: %x", target, item);
    }
    // The message boxes above run a modal loop; the box may have changed meanwhile.
    if (box_of(target) != b) {
        delete[] items;
        return;
    }

    BoxItem& k = items[index];
    k.type = type;
    k.hwnd = item;
    k.width = k.origwidth = width;
    k.height = k.origheight = height;
    k.pad = pad;
    k.hsize = hsize ? 1 : 0;
    k.vsize = vsize ? 1 : 0;
    delete[] b->items;
    b->items = items;
    b->count++;

    if (cls != WC_ENTRYFIELD && cls != WC_SPINBUTTON && cls != WC_COMBOBOX) WinSetOwner(item, target);
    WinSetParent(wrapper ? wrapper : item, target, FALSE);
}

bool unpack(HWND box, HWND item) {
    BoxRecord* b = box_of(box);
    if (!b) return true;
    if (b->count == 0) return true;
    int found = -1;
    for (int i = 0; i < b->count; ++i)
        if (b->items[i].hwnd == item) found = i;
    if (found < 0) return false;
    for (int i = found; i + 1 < b->count; ++i) b->items[i] = b->items[i + 1];
    b->count--;
    if (b->count == 0) {
        delete[] b->items;
        b->items = nullptr;
    }
    return true;
}

}  // namespace tl

using namespace tl;

void tl_box_pack_start(HWND box, HWND item, int width, int height, int hsize, int vsize, int pad) {
    pack(box, item, 65536, width, height, hsize, vsize, pad, "tl_box_pack_start()");
}

void tl_box_pack_end(HWND box, HWND item, int width, int height, int hsize, int vsize, int pad) {
    pack(box, item, 0, width, height, hsize, vsize, pad, "tl_box_pack_end()");
}

void tl_box_pack_at_index(HWND box, HWND item, int index, int width, int height, int hsize, int vsize, int pad) {
    pack(box, item, index, width, height, hsize, vsize, pad, "tl_box_pack_at_index()");
}

void tl_window_redraw(HWND window) {
    if (!is_handle(window)) return;
    HWND client = WinWindowFromID(window, FID_CLIENT);
    HWND lw = client ? client : window;
    fix_button_owners(toplevel_frame(window), 0);
    BoxRecord* b = box_of(lw);
    if (!b) return;
    SWP swp{};
    WinQueryWindowPos(lw, &swp);
    HWND first = b->count > 0 && b->items ? b->items[0].hwnd : 0;
    SWP before{};
    if (first) {
        WinQueryWindowPos(first, &before);
        WinSetWindowPos(first, 0, 0, 0, swp.cx, swp.cy, SWP_MOVE | SWP_SIZE);
    }
    HWND hide = (client && first) ? first : window;
    WinShowWindow(hide, FALSE);
    // When nothing in the box can grow the layout places nothing, and the stretch above
    // would stay: the first child goes back to the place and size its packing gave it.
    if (!box_resize(b, swp.cx, swp.cy) && first)
        WinSetWindowPos(first, 0, before.x, before.y, before.cx, before.cy, SWP_MOVE | SWP_SIZE);
    WinShowWindow(hide, TRUE);
}
