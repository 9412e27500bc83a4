// The version every Trellis executable reports.
namespace trellis {
const char* version() { return "0.1.0"; }
}
