# notifications: desktop notifications when a reminder falls due while the client runs.
mirelune_area(notifications
  SOURCES
    notification_scheduler.h notification_scheduler.cpp
)
