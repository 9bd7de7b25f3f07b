// SANE's test backend behind a fault of the test's choice. SANE's dll backend loads it as the
// backend "wrapped" (a line of dll.conf) from a folder named in LD_LIBRARY_PATH; every call goes
// on to the test backend. WRAPPED_SANE_FAULT, read when the fault would strike, names the fault:
//   devices     listing the devices never returns;
//   open        opening a device never returns;
//   options     setting or reading an option never returns;
//   cancel      a cancel never returns (the device hangs once a batch ends);
//   exit        sane_exit never returns from the backend's own exit;
//   unload      the backend never finishes unloading: sane_exit waits in dlclose, holding the
//               loader's lock, as when a thread killed inside the loader left it held;
//   read-crash  the first read of the process crashes it (SIGSEGV);
//   stall       the reads of the third page never return (a scanner that stops sending mid-page).
#include <sane/sane.h>

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

bool Fault(const char* name)
{
    const char* fault = std::getenv("WRAPPED_SANE_FAULT");
    return fault && std::strcmp(fault, name) == 0;
}

[[noreturn]] void Hang()
{
    for (;;)
        pause();
}

void* TestBackend()
{
    static void* backend = dlopen(SANE_TEST_BACKEND, RTLD_NOW | RTLD_LOCAL);
    return backend;
}

template <typename Proc>
Proc Forward(const char* name)
{
    return reinterpret_cast<Proc>(dlsym(TestBackend(), name));
}

std::atomic<bool> g_read {false};
std::atomic<int> g_starts {0};
constexpr int kStalledPage = 3;

__attribute__((destructor)) void Unload()
{
    if (Fault("unload"))
        Hang();
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) SANE_Status sane_wrapped_init(SANE_Int* version, SANE_Auth_Callback authorize)
{
    if (!TestBackend())
        return SANE_STATUS_INVAL;
    return Forward<decltype(&sane_init)>("sane_test_init")(version, authorize);
}

__attribute__((visibility("default"))) void sane_wrapped_exit()
{
    if (Fault("exit"))
        Hang();
    Forward<decltype(&sane_exit)>("sane_test_exit")();
}

__attribute__((visibility("default"))) SANE_Status sane_wrapped_get_devices(const SANE_Device*** list,
                                                                            SANE_Bool localOnly)
{
    if (Fault("devices"))
        Hang();
    return Forward<decltype(&sane_get_devices)>("sane_test_get_devices")(list, localOnly);
}

__attribute__((visibility("default"))) SANE_Status sane_wrapped_open(SANE_String_Const name, SANE_Handle* handle)
{
    if (Fault("open"))
        Hang();
    return Forward<decltype(&sane_open)>("sane_test_open")(name, handle);
}

__attribute__((visibility("default"))) void sane_wrapped_close(SANE_Handle handle)
{
    Forward<decltype(&sane_close)>("sane_test_close")(handle);
}

__attribute__((visibility("default"))) const SANE_Option_Descriptor*
sane_wrapped_get_option_descriptor(SANE_Handle handle, SANE_Int option)
{
    return Forward<decltype(&sane_get_option_descriptor)>("sane_test_get_option_descriptor")(handle, option);
}

__attribute__((visibility("default"))) SANE_Status sane_wrapped_control_option(SANE_Handle handle, SANE_Int option,
                                                                               SANE_Action action, void* value,
                                                                               SANE_Int* info)
{
    if (Fault("options"))
        Hang();
    return Forward<decltype(&sane_control_option)>("sane_test_control_option")(handle, option, action, value, info);
}

__attribute__((visibility("default"))) SANE_Status sane_wrapped_get_parameters(SANE_Handle handle,
                                                                               SANE_Parameters* parameters)
{
    return Forward<decltype(&sane_get_parameters)>("sane_test_get_parameters")(handle, parameters);
}

__attribute__((visibility("default"))) SANE_Status sane_wrapped_start(SANE_Handle handle)
{
    ++g_starts;
    return Forward<decltype(&sane_start)>("sane_test_start")(handle);
}

__attribute__((visibility("default"))) SANE_Status sane_wrapped_read(SANE_Handle handle, SANE_Byte* data,
                                                                     SANE_Int maxLength, SANE_Int* length)
{
    if (Fault("read-crash") && !g_read.exchange(true))
        raise(SIGSEGV);
    if (Fault("stall") && g_starts >= kStalledPage)
        Hang();
    return Forward<decltype(&sane_read)>("sane_test_read")(handle, data, maxLength, length);
}

__attribute__((visibility("default"))) void sane_wrapped_cancel(SANE_Handle handle)
{
    if (Fault("cancel"))
        Hang();
    Forward<decltype(&sane_cancel)>("sane_test_cancel")(handle);
}

__attribute__((visibility("default"))) SANE_Status sane_wrapped_set_io_mode(SANE_Handle handle, SANE_Bool nonBlocking)
{
    return Forward<decltype(&sane_set_io_mode)>("sane_test_set_io_mode")(handle, nonBlocking);
}

__attribute__((visibility("default"))) SANE_Status sane_wrapped_get_select_fd(SANE_Handle handle, SANE_Int* fd)
{
    return Forward<decltype(&sane_get_select_fd)>("sane_test_get_select_fd")(handle, fd);
}

} // extern "C"
