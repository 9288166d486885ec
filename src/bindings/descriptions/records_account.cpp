/*
 * Describes the account and personal-words records: the sign-in status as a tagged record, the
 * words document and its input form, snippets, and the delete-account answer. Each record is
 * registered under its name the first time it is reached.
 */
#include "bindings/descriptions/records.h"

namespace tarnwick::bindings::descriptions::records {

TypePtr auth_status(TypeCollection& types) {
  return types.reach("AuthStatus", [](TypeCollection&) -> TypeBody {
    // signedOut carries only its kind. In signedIn, avatarUrl is the only field that may be null
    // or missing.
    return TaggedRecord{{
        {"signedOut", {}},
        {"signedIn",
         {
             {"userId", text()},
             {"email", text()},
             {"name", text()},
             {"username", text()},
             {"avatarUrl", text(), true},
         }},
    }};
  });
}

TypePtr words_doc(TypeCollection& types) {
  return types.reach("WordsDoc", [](TypeCollection& types) -> TypeBody {
    // Both words records reach Snippet, which is registered only once. Here revision may be left
    // out, for example by older answers, while WordsInput below requires it.
    return Record{{
        {"vocabulary", list_of(text())},
        {"snippets", list_of(snippet(types))},
        {"cue", text()},
        {"syncedAt", number()},
        {"dirty", boolean()},
        {"revision", text(), false, true},
    }};
  });
}

TypePtr snippet(TypeCollection& types) {
  return types.reach("Snippet", [](TypeCollection&) -> TypeBody {
    return Record{{{"id", text()}, {"name", text()}, {"trigger", text()}, {"expansion", text()}}};
  });
}

TypePtr words_input(TypeCollection& types) {
  return types.reach("WordsInput", [](TypeCollection& types) -> TypeBody {
    return Record{{
        {"vocabulary", list_of(text())},
        {"snippets", list_of(snippet(types))},
        {"cue", text()},
        {"revision", text()},
    }};
  });
}

TypePtr delete_account_response(TypeCollection& types) {
  return types.reach("DeleteAccountResponse", [](TypeCollection&) -> TypeBody {
    // Only reason may be null or missing; ok is always present.
    return Record{{{"ok", boolean()}, {"reason", text(), true}}};
  });
}

}  // namespace tarnwick::bindings::descriptions::records
