#!/usr/bin/env bash
# The include-arrow check: the real tree passes; a small tree with one wrong arrow of
# each kind fails and names every one of them.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
check="$root/scripts/check-layers"

"$check" "$root"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp"/{app,game/vehicles,framework/core,platform/json,engine/core,engine/physics}
cat > "$tmp/game/vehicles/Bad.cpp" <<'SRC'
#include "engine/core/Engine.h"
#include "framework/core/Storage.h"
#include <GLFW/glfw3.h>
SRC
cat > "$tmp/platform/json/Bad.h" <<'SRC'
#include "framework/core/Storage.h"
SRC
cat > "$tmp/engine/core/Bad.h" <<'SRC'
#include "game/level_flow/LevelManager.h"
#include <btBulletDynamicsCommon.h>
SRC
cat > "$tmp/engine/physics/Fine.cpp" <<'SRC'
#include <btBulletDynamicsCommon.h>
#include "engine/core/Engine.h"
SRC
cat > "$tmp/app/Fine.cpp" <<'SRC'
#include "game/GameTypes.h"
#include "framework/core/installers/InstallFramework.h"
SRC

if out="$("$check" "$tmp")"; then
  echo "FAIL: a tree with wrong arrows passed"; exit 1
fi
expect=(
  "game/vehicles/Bad.cpp:2: game/ may not include framework/core/Storage.h"
  "game/vehicles/Bad.cpp:3: game/ may not include the backend header GLFW/glfw3.h"
  "platform/json/Bad.h:1: platform/ may not include framework/core/Storage.h"
  "engine/core/Bad.h:1: engine/ may not include game/level_flow/LevelManager.h"
  "engine/core/Bad.h:2: a header may not include the backend header btBulletDynamicsCommon.h"
)
for line in "${expect[@]}"; do
  grep -qxF "$line" <<<"$out" || { echo "FAIL: missing: $line"; echo "$out"; exit 1; }
done
if grep -q "Fine" <<<"$out"; then echo "FAIL: allowed includes reported"; echo "$out"; exit 1; fi
echo "ok"
