# Debian's hardening for programs that answer the LAN (the room's phone page), as
# `dpkg-buildflags` gives them with hardening=+all: stack protector and stack clash
# protection, format-string checks, _FORTIFY_SOURCE=2 where the code is optimised, read-only
# relocations bound at start-up (-z relro -z now) and position-independent executables.
# Every target gets them, so the tests exercise the code as it ships. A sanitizer build turns
# them off (-DSONGBOOTH_HARDENING=OFF): _FORTIFY_SOURCE hides faults from AddressSanitizer.
option(SONGBOOTH_HARDENING "Build with Debian's hardening flags" ON)
if(SONGBOOTH_HARDENING)
    include(CheckPIESupported)
    check_pie_supported(LANGUAGES CXX)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    add_compile_options(-fstack-protector-strong -fstack-clash-protection -Wformat -Werror=format-security)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
        add_compile_options(-fcf-protection)
    endif()
    # _FORTIFY_SOURCE needs optimisation; a Debug build has none.
    add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
