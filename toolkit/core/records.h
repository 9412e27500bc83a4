// The records the toolkit keeps in window word 0 of every window it manages.
// Every record begins with the replaced window procedure and the named-data list, so code that
// only needs those two reads any record through TlRecord.
#pragma once
#include "toolkit/platform/types.h"

namespace tl {

// One named value of a window; names compare without regard to letter case.
struct DataEntry {
    DataEntry* next;
    void* value;
    char* name;
};

enum class RecordKind : unsigned char { plain, box, button };

struct TlRecord {
    PFNWP oldproc;     // the procedure that subclassing replaced, or null
    DataEntry* root;   // named data, in insertion order
    RecordKind kind;   // which of the records below this is
};

// Plain window record.
struct WindowRecord : TlRecord {
    HWND clickdefault;  // entry fields and combo boxes: the button Enter presses
    ULONG flags;        // frames: bit 0 set once placed on the screen
    void* aux;          // a block the window owns (container columns); freed at clean-up
};

constexpr ULONG WR_PLACED = 1;

// One child of a box.
struct BoxItem {
    int type;      // 0 a box, 1 any other widget
    HWND hwnd;     // the child; for a combo box the combo box itself, not its wrapper
    int width, height;
    int origwidth, origheight;
    int hsize, vsize;  // 1 when the child may grow that way
    int pad;
    float xratio, yratio;
};

constexpr int TYPEBOX = 0;
constexpr int TYPEITEM = 1;

// Box record: packing boxes and the client windows of top-level windows.
struct BoxRecord : TlRecord {
    HWND titlebar;     // client boxes: the frame's title bar
    HWND hwnd;         // the box's own window
    int titlebar_wanted;
    int count;
    int type;          // BOXHORZ or BOXVERT
    int pad;
    int parentpad;
    int grouphsize, groupvsize;  // group inset x and y
    HWND grouphwnd;    // group boxes: the static control that draws frame and title
    HWND defaultitem;  // client boxes: first to get the focus
    int minwidth, minheight;   // fixed width and height
    int usedpady, usedpadx;    // required height and width
    float xratio, yratio;
    float parentxratio, parentyratio;
    int width, height;
    int minimized;
    BoxItem* items;
};

// Button record: push buttons, check boxes and bitmap buttons.
struct ButtonRecord : TlRecord {
    ULONG id;
    char bubbletext[256];
};

// Handler record of the signal list.
struct SignalHandler {
    SignalHandler* next;
    ULONG message;
    HWND window;
    ULONG id;
    void (*signalfunction)(void);
    void* data;
};

}  // namespace tl
