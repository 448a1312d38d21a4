// Keys fed to a field editor as its field loop feeds them: the insert mode
// kept from key to key, the keys it refuses counted, up to the key that
// leaves the field.
#pragma once

#include <optional>
#include <vector>

#include "platform/keys.h"
#include "screen/edit_result.h"

namespace lenslog {

struct Fed {
  std::optional<Leave> leave;
  int refused = 0;
  bool insert = false;  // the insert mode after the keys
};

template <typename Editor>
Fed FeedKeys(Editor& editor, const std::vector<KeyCode>& keys, bool insert = false) {
  Fed fed{{}, 0, insert};
  for (KeyCode k : keys) {
    EditResult r;
    if constexpr (requires { editor.Key(k, true); }) {
      r = editor.Key(k, fed.insert);
    } else {
      r = editor.Key(k);
    }
    fed.refused += r.refused ? 1 : 0;
    if (r.toggle_insert) fed.insert = !fed.insert;
    fed.leave = r.leave;
    if (r.leave) break;
  }
  return fed;
}

}  // namespace lenslog
