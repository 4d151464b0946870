// Makes the fault its argument names, so that tests can see how a sanitizer report ends a program:
// "overflow" overflows a signed addition, "heap" reads past a heap block, "race" has two threads
// add to one counter without a lock, "race-under-gl" has them do so where one of the two additions
// runs in a function Mesa's off-screen driver calls (its debug output), so that Mesa's frames stand
// below our own in that thread's stack. Exit status 0 when the fault went unnoticed (a build without
// the sanitizer that looks for it), 3 for bad arguments, 4 when the off-screen driver is missing, 5
// when the driver never called the function back (so there was no race under its frames to report).
#include <GL/gl.h>
#include <GL/osmesa.h>
#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

namespace {

int g_sharedCounter = 0;
volatile int g_one = 1;

void GLAPIENTRY CountDebugMessage(GLenum, GLenum, GLuint, GLenum, GLsizei, const GLchar*, const void*) {
  g_sharedCounter += g_one;
}

// The race of "race-under-gl": one thread adds while the main thread's addition runs inside the
// driver's call that reports an invalid enum to the debug output.
int RaceUnderMesa() {
  void* library = dlopen("libOSMesa.so.8", RTLD_NOW | RTLD_GLOBAL);
  if (!library) return 4;
  auto createContext = reinterpret_cast<decltype(&OSMesaCreateContextExt)>(dlsym(library, "OSMesaCreateContextExt"));
  auto makeCurrent = reinterpret_cast<decltype(&OSMesaMakeCurrent)>(dlsym(library, "OSMesaMakeCurrent"));
  auto getProc = reinterpret_cast<decltype(&OSMesaGetProcAddress)>(dlsym(library, "OSMesaGetProcAddress"));
  if (!createContext || !makeCurrent || !getProc) return 4;
  OSMesaContext context = createContext(OSMESA_RGBA, 0, 0, 0, nullptr);
  static unsigned char pixels[4 * 4 * 4];
  if (!context || !makeCurrent(context, pixels, GL_UNSIGNED_BYTE, 4, 4)) return 4;
  using DebugCallback = void(GLAPIENTRY*)(GLenum, GLenum, GLuint, GLenum, GLsizei, const GLchar*, const void*);
  auto setCallback = reinterpret_cast<void(GLAPIENTRY*)(DebugCallback, const void*)>(getProc("glDebugMessageCallback"));
  auto enable = reinterpret_cast<void(GLAPIENTRY*)(GLenum)>(getProc("glEnable"));
  if (!setCallback || !enable) return 4;
  constexpr GLenum kDebugOutput = 0x92E0;
  constexpr GLenum kDebugOutputSynchronous = 0x8242;
  enable(kDebugOutput);
  enable(kDebugOutputSynchronous);
  setCallback(CountDebugMessage, nullptr);
  std::thread other([] { g_sharedCounter += g_one; });
  enable(0x7FFF);  // no such capability: the driver reports it through the callback
  other.join();
  std::printf("%d\n", g_sharedCounter);
  return g_sharedCounter == 2 ? 0 : 5;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 3;
  volatile int one = 1;
  if (std::strcmp(argv[1], "overflow") == 0) {
    volatile int big = INT_MAX;
    std::printf("%d\n", big + one);
    return 0;
  }
  if (std::strcmp(argv[1], "heap") == 0) {
    auto block = std::make_unique<char[]>(8);
    std::printf("%d\n", block[7 + one]);
    return 0;
  }
  if (std::strcmp(argv[1], "race") == 0) {
    int counter = 0;
    std::thread other([&] { counter += one; });
    counter += one;
    other.join();
    std::printf("%d\n", counter);
    return 0;
  }
  if (std::strcmp(argv[1], "race-under-gl") == 0) return RaceUnderMesa();
  return 3;
}
