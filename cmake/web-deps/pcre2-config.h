/* Build settings of the PCRE2 library compiled for the web build (8-bit code units,
   Unicode on, no JIT, static). Written by hand so that no configure checks run: every
   check would link a wasm program. */
#define HAVE_INTTYPES_H 1
#define HAVE_LIMITS_H 1
#define HAVE_MEMMOVE 1
#define HAVE_STDINT_H 1
#define HAVE_STDIO_H 1
#define HAVE_STDLIB_H 1
#define HAVE_STRERROR 1
#define HAVE_STRING_H 1
#define HAVE_SYS_STAT_H 1
#define HAVE_SYS_TYPES_H 1
#define HAVE_UNISTD_H 1
#define HAVE_WCHAR_H 1
#define HAVE_ATTRIBUTE_UNINITIALIZED 1
#define HEAP_LIMIT 20000000
#define LINK_SIZE 2
#define MATCH_LIMIT 10000000
#define MATCH_LIMIT_DEPTH MATCH_LIMIT
#define MAX_NAME_COUNT 10000
#define MAX_NAME_SIZE 32
#define NEWLINE_DEFAULT 2
#define PARENS_NEST_LIMIT 250
#define PCRE2_STATIC 1
#define SUPPORT_PCRE2_8 1
#define SUPPORT_UNICODE 1
#define PACKAGE "pcre2"
#define PACKAGE_NAME "PCRE2"
#define PACKAGE_VERSION "10.42"
