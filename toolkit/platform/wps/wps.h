// The Workplace Shell's object store: folders, program objects, shadows and objects of
// other classes, created with WinCreateObject and kept on the boot drive in
// "\OS2\WPOBJECTS.DAT" (format below), so that they outlive the program that made them.
//
// Locations are object ids of folders ("<WP_DESKTOP>", "<WP_CONFIG>", the id of a folder
// object created earlier) or folder paths on a mapped drive. An object's id is the
// OBJECTID=<...> of its setup string; ids are compared without regard to case.
//
// Store file: text, one line per object, lines ended by LF. The first line is
// "TRELLIS-WPS 1". Each object line holds six fields separated by tabs: the handle in
// decimal, the class, the title, the location, the object id (empty when none) and the
// setup string; within fields a backslash, tab, CR or LF is written as \\, \t, \r or \n.
#pragma once
#include "toolkit/platform/types.h"

#include <string>
#include <vector>

// WinCreateObject flags.
enum : ULONG {
    CO_FAILIFEXISTS = 0,
    CO_REPLACEIFEXISTS = 1,
    CO_UPDATEIFEXISTS = 2,
};

// Creates an object, or with CO_UPDATEIFEXISTS applies the title and setup string to the
// object that already has the id (its other setup keys and its location stay). Returns the
// object's handle, 0 when the class is unknown or empty, the location does not exist, the
// id is taken (CO_FAILIFEXISTS) or the store cannot be written.
HOBJECT WinCreateObject(PCSZ pszClassName, PCSZ pszTitle, PCSZ pszSetupString, PCSZ pszLocation, ULONG ulFlags);
// The handle of the object with this id ("<NAME>"), or 0.
HOBJECT WinQueryObject(PCSZ pszObjectID);
BOOL WinDestroyObject(HOBJECT hObject);

struct WpsObject {
    HOBJECT handle;
    std::string class_name;
    std::string title;
    std::string location;
    std::string object_id;
    std::string setup;
};

// Every stored object in creation order; false when the store exists but cannot be read.
bool wps_list_objects(std::vector<WpsObject>& objects);
// The value of KEY in a setup string ("KEY=value;..."), keys without regard to case;
// false when the key is absent.
bool wps_setup_value(const std::string& setup, const char* key, std::string& value);
