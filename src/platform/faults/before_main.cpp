// Linked into the test builds of the programs (never a library's part): the
// fault plan of TAVIKRA_FAULTS is in place before main runs. Nothing of the
// program touches a file while static objects are made.
#include "platform/faults/faults.h"

namespace {

const bool faultsInstalled = (os::InstallFaultsFromEnvironment(), true);

}  // namespace
