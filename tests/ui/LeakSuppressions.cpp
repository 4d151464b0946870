// Mesa's off-screen driver keeps a few small framebuffer records for the life of the process; they
// are its own and not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }
