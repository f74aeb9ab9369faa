// Fault injection and a census of live exec objects, for tests.
#pragma once
#include <cstddef>
#include <ostream>
#include <string>

namespace host::faults {

enum class Kind { Library, Interface, Device, Port, IORequest, Allocation, Process };

// Named faults: OpenLibrary / GetInterface (by library name) / OpenDevice / CreateNewProcTags
// (by process name) of that name fail until Reset.
void FailNamed(Kind kind, const std::string& name);
// Counted faults: the nth call from now (0 = the next one) of that kind fails, once.
void FailNth(Kind kind, int n);
// Any allocation of exactly this many bytes fails until Reset.
void FailAllocationOfSize(size_t size);
void Reset();

// Objects made through exec and not yet released.
struct Census {
    int libraries = 0;   // OpenLibrary without CloseLibrary
    int interfaces = 0;  // GetInterface without DropInterface
    int devices = 0;     // OpenDevice without CloseDevice
    int ports = 0;
    int ioRequests = 0;
    int allocations = 0;

    bool operator==(const Census&) const = default;
};
Census Live();

// For test failure messages.
inline void PrintTo(const Census& c, std::ostream* os) {
    *os << "{libraries " << c.libraries << ", interfaces " << c.interfaces << ", devices " << c.devices << ", ports "
        << c.ports << ", ioRequests " << c.ioRequests << ", allocations " << c.allocations << "}";
}

}  // namespace host::faults
