# Event data: records, lunar dates, formatting, and the event/content operations of ApiService.
target_sources(mirelune_app PRIVATE
  models/json_fields.h
  models/event.h models/event.cpp
  models/reminder_record.h models/reminder_record.cpp
  models/usage_record.h models/usage_record.cpp
  utils/calendar_math.h utils/calendar_math.cpp
  utils/iso_date_time.h utils/iso_date_time.cpp
  utils/lunar_calendar.h utils/lunar_calendar.cpp
  utils/date_formatter.h utils/date_formatter.cpp
  services/api_service_events.cpp
  services/api_service_content.cpp)
