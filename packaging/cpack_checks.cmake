# SPDX-License-Identifier: MIT
# Read by cpack: a Debian package of kavri-orders installs under /usr, where its menu entry and
# launcher look, and nowhere else (/usr/local belongs to the local administrator).
if(NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
    message(FATAL_ERROR "kavri-orders: a package installs under /usr, not ${CPACK_PACKAGING_INSTALL_PREFIX}: "
                        "configure with CMAKE_INSTALL_PREFIX=/usr (the default)")
endif()
