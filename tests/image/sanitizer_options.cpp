// Under AddressSanitizer an impossible allocation ends the program with a sanitizer report by default. Let it
// return null instead, as the plain build does, so that the allocation-failure paths are tested for their own
// message. Without the sanitizer this function is never called.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
