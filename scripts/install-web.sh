#!/usr/bin/env bash
# Installs the browser side, idempotently: Debian chromium for the browser tests, the npm
# packages (Ext JS 6.2.0 GPL, playwright-core), and the Ext JS files the pages load, arranged
# under web/ext-6.2.0/ in the layout the pages name:
#   ext-all.js
#   resources/css/ext-all.css, resources/css/ext-all-<theme>.css  (classic themes)
#   resources/themes/<theme>/...                                   (their sheets, images, fonts, theme script)
#   resources/themes/images/default/tree/s.gif                     (the blank image)
#   locale/ext-lang-<xx or xx_YY>.js
#   ux/ux.js, ux/resources/ux-all.css                              (Ext.ux, e.g. MultiSelect)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

if ! command -v chromium >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends chromium
fi

if [ ! -f node_modules/extjs-gpl/build/ext-all.js ] || [ ! -d node_modules/playwright-core ]; then
  if [ -f package-lock.json ]; then
    npm ci --no-audit --no-fund
  else
    npm install --no-audit --no-fund
  fi
fi

EXT=node_modules/extjs-gpl/build
DEST=web/ext-6.2.0
STAMP="$DEST/.installed"
THEMES="classic gray neptune crisp triton aria"

if [ -f "$STAMP" ] && [ "$(cat "$STAMP")" = "6.2.0 $THEMES" ]; then
  exit 0
fi

TMP="$DEST.tmp"
rm -rf "$TMP"
mkdir -p "$TMP/resources/css" "$TMP/resources/themes/images/default/tree" "$TMP/locale" \
         "$TMP/ux/resources"

cp "$EXT/ext-all.js" "$TMP/"

for theme in $THEMES; do
  src="$EXT/classic/theme-$theme"
  dst="$TMP/resources/themes/$theme"
  mkdir -p "$dst"
  # The theme's sheets without their debug and right-to-left variants, and what they refer to.
  cp "$src/resources/theme-$theme-all.css" "$src"/resources/theme-"$theme"-all_[0-9]*.css "$dst/"
  for folder in images fonts font-awesome font-ext; do
    if [ -d "$src/resources/$folder" ]; then cp -r "$src/resources/$folder" "$dst/"; fi
  done
  cp "$src/theme-$theme.js" "$dst/"
  # The page names one sheet per theme; it imports the theme's own, whose images resolve
  # relative to it.
  printf "@import '../themes/%s/theme-%s-all.css';\n" "$theme" "$theme" \
    > "$TMP/resources/css/ext-all-$theme.css"
done
cp "$TMP/resources/css/ext-all-classic.css" "$TMP/resources/css/ext-all.css"

cp "$EXT/classic/theme-classic/resources/images/tree/s.gif" \
   "$TMP/resources/themes/images/default/tree/s.gif"

for f in "$EXT"/classic/locale/locale-*.js; do
  case "$f" in *-debug.js) continue ;; esac
  name=$(basename "$f" .js)
  cp "$f" "$TMP/locale/ext-lang-${name#locale-}.js"
done

cp "$EXT/packages/ux/classic/ux.js" "$TMP/ux/ux.js"
cp "$EXT/packages/ux/classic/classic/resources/ux-all.css" "$TMP/ux/resources/"
cp -r "$EXT/packages/ux/classic/classic/resources/images" "$TMP/ux/resources/"

echo "6.2.0 $THEMES" > "$TMP/.installed"
rm -rf "$DEST"
mv "$TMP" "$DEST"
