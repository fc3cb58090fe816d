# The Linux side of what the program asks of the operating system, included by the top
# CMakeLists.txt into alarm_core, and the wake alarm's helper.
set(here ${CMAKE_CURRENT_LIST_DIR})
target_sources(alarm_core PRIVATE
    ${here}/clock.cpp ${here}/desktop.cpp ${here}/os_actions.cpp ${here}/clock_watch.cpp
    ${here}/awake.cpp ${here}/lock_notice.cpp ${here}/file_dialog.cpp
    ${here}/awake_log.h
    ${here}/dbus_ask.h
    ${here}/dbus_interfaces.h
    ${here}/desktop_entry.h ${here}/desktop_entry.cpp
    ${here}/desktop_wakeup.h ${here}/desktop_wakeup.cpp
    ${here}/inhibition.h ${here}/inhibition.cpp
    ${here}/session_lock.h ${here}/session_lock.cpp
    ${here}/wake_alarm.h ${here}/wake_alarm.cpp)
target_link_libraries(alarm_core PUBLIC Qt6::DBus PRIVATE ${CMAKE_DL_LIBS})
# The alarm's sound through libcanberra, loaded when a box first rings; its header only at build
# time (Debian: libcanberra-dev). Without it, a build whose alarm is silent and says so.
find_path(ALARM_CANBERRA_INCLUDE canberra.h)
if(ALARM_CANBERRA_INCLUDE)
    target_sources(alarm_core PRIVATE ${here}/alarm_sound.cpp)
    target_include_directories(alarm_core PRIVATE ${ALARM_CANBERRA_INCLUDE})
else()
    target_sources(alarm_core PRIVATE ${here}/alarm_sound_silent.cpp)
    message(WARNING "canberra.h not found (Debian: libcanberra-dev): the alarm will be silent")
endif()
# A box brought forward from a notification's action as the task bar would (Debian:
# libxcb1-dev): else GNOME's window manager keeps it behind the program last used.
find_path(ALARM_XCB_INCLUDE xcb/xcb.h)
find_library(ALARM_XCB_LIBRARY xcb)
if(ALARM_XCB_INCLUDE AND ALARM_XCB_LIBRARY)
    target_include_directories(alarm_core PRIVATE ${ALARM_XCB_INCLUDE})
    target_link_libraries(alarm_core PRIVATE ${ALARM_XCB_LIBRARY})
    target_compile_definitions(alarm_core PRIVATE ALARM_HAVE_XCB)
else()
    message(WARNING "xcb/xcb.h not found (Debian: libxcb1-dev): a notification's action may "
                    "leave the box behind another program")
endif()
# The wake alarm's helper: the one file that the package gives CAP_WAKE_ALARM.
add_executable(alarm_timer_wake ${here}/wake_helper.cpp)
set(ALARM_WAKE_HELPER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/alarm-timer)
file(RELATIVE_PATH ALARM_WAKE_HELPER_FROM_BIN /${CMAKE_INSTALL_BINDIR}
     /${ALARM_WAKE_HELPER_DIR}/alarm_timer_wake)
set_source_files_properties(${here}/wake_alarm.cpp PROPERTIES COMPILE_DEFINITIONS
    ALARM_WAKE_HELPER_FROM_BIN="${ALARM_WAKE_HELPER_FROM_BIN}")
