# SPDX-License-Identifier: MIT
# Sourced by the scripts that build the Debian package, from the repository's root.

# export_source FOLDER: copies the checkout's tracked files, as they stand, to FOLDER, the tree that
# dpkg-buildpackage builds. Prints the time stamp the package takes: the last commit's (where
# there is no git, none: dpkg-buildpackage then takes the changelog's date).
export_source() {
    local folder=$1
    mkdir -p "$folder"
    git ls-files -z | xargs -0 cp -P --parents -t "$folder"
    git log -1 --format=%ct 2>/dev/null || true
}

# build_package FOLDER EPOCH: builds the source package and the binary package from the tree in
# FOLDER, its files beside FOLDER, with the time stamp EPOCH (SOURCE_DATE_EPOCH), without the tests
# (scripts/test runs them) unless DEB_BUILD_OPTIONS says otherwise. SHOP_BASE_URL and SHOP_CA_FILE,
# where set, are the shop's (see debian/rules).
build_package() {
    local folder=$1 epoch=$2
    (
        cd "$folder"
        [ -z "$epoch" ] || export SOURCE_DATE_EPOCH=$epoch
        DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS-nocheck} dpkg-buildpackage -us -uc >build.log 2>&1 ||
            { tail -n 50 build.log >&2; return 1; }
    )
}
