#!/usr/bin/env bash
# vantrelo-invoke get_config prints the DesktopConfig with the built-in values.
set -u
invoke=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_DATA_HOME=$tmp/data XDG_CONFIG_HOME=$tmp/config
unset VANTRELO_DESKTOP_CONVEX_URL VANTRELO_DESKTOP_CONVEX_SITE_URL VANTRELO_DESKTOP_WEB_ORIGIN VANTRELO_DESKTOP_APPS_DOMAIN
out=$("$invoke" get_config '{}') || { echo "FAIL: exit $?: $out"; exit 1; }
prefix='{"channel":"production","convexUrl":"https://ws.vantrelo.com","convexSiteUrl":"https://api.vantrelo.com","webAppOrigin":"https://vantrelo.com","appsDomain":"vantrelo.app","deepLinkScheme":"vantrelo","updater":{"enabled":true,"endpoint":"https://releases.vantrelo.com/desktop/{{target}}-{{arch}}/latest.json"},"buildInfo":{"version":"2026.11.0","commit":'
[[ $out == "$prefix"* ]] || { echo "FAIL: $out"; exit 1; }
[[ $out =~ \"commit\":(null|\"[0-9a-f]{40}\")\}\}$ ]] || { echo "FAIL commit: $out"; exit 1; }
out=$("$invoke" vibrancy '{}') && [[ $out == null ]] || { echo "FAIL vibrancy: $out"; exit 1; }
echo PASS
