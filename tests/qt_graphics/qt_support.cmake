# SPDX-License-Identifier: MIT
# The support the graphics tests and the benchmarks share, defined once for both: a stand-in for
# the window layer, the monitor's drawing set up on a real surface, a recording client widget,
# the offscreen environment, and (outside the sanitizers) the allocation counter.
include_guard(GLOBAL)

set(support ${CMAKE_CURRENT_LIST_DIR})
add_library(corvane_qtgpi_support STATIC ${support}/window_stub.cpp ${support}/monitor_setup.cpp
            ${support}/recording_client.cpp ${support}/offscreen_environment.cpp)
target_link_libraries(corvane_qtgpi_support PUBLIC corvane_build corvane_draw corvane_app
                      corvane_qtgpi Qt6::Widgets PRIVATE corvane_linux corvane_pmcore)

# Replaces malloc to count allocations, which a sanitizer's own allocator forbids.
if(NOT CORVANE_SANITIZE)
    add_library(corvane_alloc_count STATIC ${support}/allocation_count.cpp)
    target_link_libraries(corvane_alloc_count PUBLIC corvane_build)
endif()
