/*
 * Describes the transcript and statistics records. Each function registers its record by name the
 * first time it is reached and returns a named reference. A record that contains others reaches
 * them from inside its own description, so the outer record is registered before the records
 * inside it.
 */
#include "bindings/descriptions/records.h"

namespace tarnwick::bindings::descriptions::records {

TypePtr transcript_record(TypeCollection& types) {
  return types.reach("TranscriptRecord", [](TypeCollection&) -> TypeBody {
    // Four fields may be null or missing: language, audioPath, error and sessionId. sessionId
    // matches the optional session_id that the delete, retry and cleanup commands take together
    // with an id.
    return Record{{
        {"id", number()},
        {"rawText", text()},
        {"finalText", text()},
        {"timestamp", number()},
        {"durationSecs", number()},
        {"language", text(), true},
        {"wordCount", number()},
        {"audioPath", text(), true},
        {"audioSaved", boolean()},
        {"status", text()},
        {"error", text(), true},
        {"sessionId", text(), true},
    }};
  });
}

TypePtr transcript_page(TypeCollection& types) {
  return types.reach("TranscriptPage", [](TypeCollection& types) -> TypeBody {
    // items holds one page of TranscriptRecords, and total is a separate required number.
    return Record{{{"items", list_of(transcript_record(types))}, {"total", number()}}};
  });
}

TypePtr dashboard_stats(TypeCollection& types) {
  return types.reach("DashboardStats", [](TypeCollection& types) -> TypeBody {
    // Reaches DayActivity twice, for heatmap and yearHeatmap. The first call registers it; the
    // second finds it and only returns the reference. peakDay is the only field that may be null
    // or missing.
    return Record{{
        {"month", text()},
        {"wordsDictated", number()},
        {"wordsPrevMonth", number()},
        {"minutesRecorded", number()},
        {"dictationCount", number()},
        {"averageWpm", number()},
        {"fixesMade", number()},
        {"fillersRemoved", number()},
        {"currentStreakDays", number()},
        {"longestStreakDays", number()},
        {"heatmap", list_of(day_activity(types))},
        {"typingTimeSavedMinutes", number()},
        {"peakDay", text(), true},
        {"peakDayWords", number()},
        {"longestDictationSecs", number()},
        {"yearHeatmap", list_of(day_activity(types))},
    }};
  });
}

TypePtr day_activity(TypeCollection& types) {
  return types.reach("DayActivity", [](TypeCollection&) -> TypeBody {
    return Record{{{"day", text()}, {"words", number()}, {"seconds", number()}}};
  });
}

TypePtr monthly_stats(TypeCollection& types) {
  return types.reach("MonthlyStats", [](TypeCollection& types) -> TypeBody {
    // Reaches LanguageCount for topLanguages. Every field of this record is required.
    return Record{{
        {"month", text()},
        {"wordsDictated", number()},
        {"minutesRecorded", number()},
        {"dictationCount", number()},
        {"translationsUsed", number()},
        {"averageWordsPerDictation", number()},
        {"typingTimeSavedMinutes", number()},
        {"topLanguages", list_of(language_count(types))},
    }};
  });
}

TypePtr language_count(TypeCollection& types) {
  return types.reach("LanguageCount", [](TypeCollection&) -> TypeBody {
    return Record{{{"language", text()}, {"count", number()}}};
  });
}

}  // namespace tarnwick::bindings::descriptions::records
