// SANE's test backend behind a fault of the test's choice. SANE's dll backend loads it as the
// backend "wrapped" (a line of dll.conf) from a folder named in LD_LIBRARY_PATH; every call goes
// on to the test backend. WRAPPED_SANE_FAULT, read when the fault would strike, names the fault:
//   devices          listing the devices never returns;
//   open             opening a device never returns;
//   options          setting or reading an option never returns;
//   cancel           a cancel never returns (the device hangs once a batch ends);
//   exit             sane_exit never returns from the backend's own exit;
//   unload           the backend never finishes unloading: sane_exit waits in dlclose, holding
//                    the loader's lock, as when a thread killed inside the loader left it held;
//   read-crash       the first read of the process crashes it (SIGSEGV);
//   stall            the reads of the third page never return (a scanner that stops sending
//                    mid-page);
//   read-crash-page3 a read in the middle of the third page, after part of it was delivered,
//                    crashes the process (SIGSEGV);
//   start-hang       starting a page never returns (a network scanner whose link drops just
//                    after Scan);
//   cancelled-page3  the reads in the middle of the third page, after part of it was delivered,
//                    answer SANE_STATUS_CANCELLED (the scanner's own Stop button).
// Pages are counted by the starts of this process. WRAPPED_SANE_ONCE, when set, names a marker
// file: a fault strikes only while that file does not exist, and the stand-in creates it just
// before it strikes, so the fault strikes once across processes (a worker started after a crash
// or a kill runs sound).
#include <sane/sane.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

bool Fault(const char* name)
{
    const char* fault = std::getenv("WRAPPED_SANE_FAULT");
    return fault && std::strcmp(fault, name) == 0;
}

// Whether the fault strikes now; called only where it would. The marker's exclusive creation
// lets exactly one strike through across processes.
bool Strikes(const char* name)
{
    if (!Fault(name))
        return false;
    const char* marker = std::getenv("WRAPPED_SANE_ONCE");
    if (!marker || !*marker)
        return true;
    const int fd = open(marker, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    close(fd);
    return true;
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
// Bytes of the current page delivered so far, and the page the scanner cut (0: none).
std::atomic<long> g_pageBytes {0};
std::atomic<int> g_cutPage {0};
constexpr int kFaultyPage = 3;
// The first read of the faulty page delivers no more than this, so the fault strikes mid-page.
constexpr SANE_Int kPartOfPage = 1024;

bool OnFaultyPage()
{
    return g_starts == kFaultyPage;
}

bool OnFaultyPageWithPartDelivered()
{
    return OnFaultyPage() && g_pageBytes > 0;
}

bool PageCut()
{
    return g_cutPage != 0 && g_cutPage == g_starts;
}

__attribute__((destructor)) void Unload()
{
    if (Strikes("unload"))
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
    if (Strikes("exit"))
        Hang();
    Forward<decltype(&sane_exit)>("sane_test_exit")();
}

__attribute__((visibility("default"))) SANE_Status sane_wrapped_get_devices(const SANE_Device*** list,
                                                                            SANE_Bool localOnly)
{
    if (Strikes("devices"))
        Hang();
    return Forward<decltype(&sane_get_devices)>("sane_test_get_devices")(list, localOnly);
}

__attribute__((visibility("default"))) SANE_Status sane_wrapped_open(SANE_String_Const name, SANE_Handle* handle)
{
    if (Strikes("open"))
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
    if (Strikes("options"))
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
    g_pageBytes = 0;
    if (Strikes("start-hang"))
        Hang();
    return Forward<decltype(&sane_start)>("sane_test_start")(handle);
}

__attribute__((visibility("default"))) SANE_Status sane_wrapped_read(SANE_Handle handle, SANE_Byte* data,
                                                                     SANE_Int maxLength, SANE_Int* length)
{
    if (!g_read.exchange(true) && Strikes("read-crash"))
        raise(SIGSEGV);
    if (g_starts >= kFaultyPage && Strikes("stall"))
        Hang();
    if (OnFaultyPageWithPartDelivered() && Strikes("read-crash-page3"))
        raise(SIGSEGV);
    if (PageCut() || (OnFaultyPageWithPartDelivered() && Strikes("cancelled-page3"))) {
        g_cutPage = g_starts.load();
        *length = 0;
        return SANE_STATUS_CANCELLED;
    }
    if (OnFaultyPage() && g_pageBytes == 0 && (Fault("read-crash-page3") || Fault("cancelled-page3")))
        maxLength = std::min(maxLength, kPartOfPage);
    const SANE_Status status = Forward<decltype(&sane_read)>("sane_test_read")(handle, data, maxLength, length);
    if (status == SANE_STATUS_GOOD)
        g_pageBytes += *length;
    return status;
}

__attribute__((visibility("default"))) void sane_wrapped_cancel(SANE_Handle handle)
{
    if (Strikes("cancel"))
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
