// Lets GCC and Clang check the arguments of a printf-style function against its format; other
// compilers get nothing, as they would warn about the unknown attribute.
#pragma once

#if defined(__GNUC__)
// FORMAT_INDEX and FIRST_ARGUMENT count from 1, the implicit `this` of a member included.
#define TARNEL_PRINTF_FORMAT(FORMAT_INDEX, FIRST_ARGUMENT) \
    [[gnu::format(printf, FORMAT_INDEX, FIRST_ARGUMENT)]]
#else
#define TARNEL_PRINTF_FORMAT(FORMAT_INDEX, FIRST_ARGUMENT)
#endif
