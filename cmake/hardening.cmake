# The Linux programs are built with the hardening that Debian gives its packages
# (dpkg-buildflags with hardening=+all): fortified libc calls where the compiler can
# see the buffer's size, a stack protector, position-independent executables, and
# relocations made read-only once the program is loaded, every symbol bound at
# start (-z relro -z now). They apply to every Linux target, tests and benchmarks
# included, so that these measure the programs as packaged.
#
# _FORTIFY_SOURCE needs an optimizing build; a Debug build goes without it.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security
  "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
add_link_options(-Wl,-z,relro -Wl,-z,now)
