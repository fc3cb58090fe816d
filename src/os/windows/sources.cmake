# The Windows side of what the program asks of the operating system, included by the top
# CMakeLists.txt into alarm_core.
set(here ${CMAKE_CURRENT_LIST_DIR})
target_sources(alarm_core PRIVATE
    ${here}/clock.cpp ${here}/desktop.cpp ${here}/os_actions.cpp ${here}/clock_watch.cpp
    ${here}/awake.cpp ${here}/alarm_sound.cpp ${here}/lock_notice.cpp ${here}/file_dialog.cpp
    ${here}/Win32Actions.h ${here}/win32_actions.cpp
    ${here}/SessionLock.h ${here}/session_lock.cpp)
target_link_libraries(alarm_core PUBLIC shell32 advapi32 user32 winmm ole32 uuid wtsapi32)
