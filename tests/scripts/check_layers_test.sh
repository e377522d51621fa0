#!/usr/bin/env bash
# The include-arrow check: the real tree passes; a small tree with one wrong arrow of
# each kind fails and names every one of them.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
check="$root/scripts/check-layers"

"$check" "$root"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp"/{app,game/vehicles,framework/core,platform/json,engine/core,engine/physics} \
  "$tmp"/tests/{support,game/vehicles,engine/render,app} "$tmp"/{bench,fuzz}
cat > "$tmp/game/vehicles/Bad.cpp" <<'SRC'
#include "engine/core/Engine.h"
#include "framework/core/Storage.h"
#include <GLFW/glfw3.h>
#include "support/Harness.h"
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
# Tests, benchmarks and fuzz targets follow the arrows of what they exercise.
cat > "$tmp/tests/game/vehicles/BadTest.cpp" <<'SRC'
#include "game/GameSceneTest.h"
#include "framework/core/Storage.h"
#include <GL/gl.h>
SRC
cat > "$tmp/tests/support/Bad.h" <<'SRC'
#include "engine/core/Engine.h"
#include "game/GameTypes.h"
SRC
cat > "$tmp/tests/engine/render/BadTest.cpp" <<'SRC'
#include "support/Harness.h"
#include "platform/json/JsonSerializer.h"
SRC
cat > "$tmp/bench/Bad.cpp" <<'SRC'
#include "game/GameTypes.h"
#include <GL/gl.h>
#include "support/Harness.h"
SRC
cat > "$tmp/fuzz/Bad.cpp" <<'SRC'
#include "framework/core/Storage.h"
#include <epoxy/gl.h>
SRC
cat > "$tmp/tests/game/vehicles/FineTest.cpp" <<'SRC'
#include "game/GameSceneTest.h"
#include "support/Harness.h"
#include "engine/core/Engine.h"
SRC
cat > "$tmp/tests/app/FineTest.cpp" <<'SRC'
#include "support/Process.h"
#include "app/Options.h"
SRC
cat > "$tmp/bench/Fine.cpp" <<'SRC'
#include "framework/core/Storage.h"
#include "game/GameTypes.h"
#include "app/Autoplay.h"
SRC
cat > "$tmp/fuzz/Fine.cpp" <<'SRC'
#include "platform/json/JsonSerializer.h"
#include "game/GameTypes.h"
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
  "game/vehicles/Bad.cpp:4: game/ may not include support/Harness.h"
  "tests/game/vehicles/BadTest.cpp:2: tests/game/ may not include framework/core/Storage.h"
  "tests/game/vehicles/BadTest.cpp:3: tests/game/ may not include the backend header GL/gl.h"
  "tests/support/Bad.h:2: tests/support/ may not include game/GameTypes.h"
  "tests/engine/render/BadTest.cpp:2: tests/engine/ may not include platform/json/JsonSerializer.h"
  "bench/Bad.cpp:2: bench/ may not include the backend header GL/gl.h"
  "bench/Bad.cpp:3: bench/ may not include support/Harness.h"
  "fuzz/Bad.cpp:1: fuzz/ may not include framework/core/Storage.h"
  "fuzz/Bad.cpp:2: fuzz/ may not include the backend header epoxy/gl.h"
)
# Exactly those: nothing else of the tree is reported.
count="$(grep -c "may not include" <<<"$out")"
[ "$count" -eq $((${#expect[@]})) ] || { echo "FAIL: $count reports, expected ${#expect[@]}"; echo "$out"; exit 1; }
for line in "${expect[@]}"; do
  grep -qxF "$line" <<<"$out" || { echo "FAIL: missing: $line"; echo "$out"; exit 1; }
done
if grep -q "Fine" <<<"$out"; then echo "FAIL: allowed includes reported"; echo "$out"; exit 1; fi
echo "ok"
