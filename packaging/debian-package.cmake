# The Debian package: `cpack -G DEB` in a release build tree makes ostrilo_<version>_<arch>.deb
# of everything that the install rules put under /usr. Its dependencies are the packages of the
# libraries the program links, found by dpkg-shlibdeps, and the fonts the window names.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostrilo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

# Who answers for the package; a build for another archive can set its own on the command line.
set(OSTRILO_PACKAGE_MAINTAINER
    "Ostrilo maintainers <maintainers@users.noreply.c-seed-dc700428.example>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${OSTRILO_PACKAGE_MAINTAINER})

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Mandelbrot set explorer with exact 80-bit pixels")
set(CPACK_PACKAGE_DESCRIPTION
    "Ostrilo shows one square of the complex plane as a 400 x 400 picture of the
Mandelbrot set, coloured by how fast each point escapes and computed in 80-bit
extended precision, so that every pixel is exactly right. Render the whole set,
drag out a smaller square and zoom into it, again and again; read the corners
and the magnification, choose the iteration limit, step back and forth through
the views, and save the pictures as BMP files.

The same program renders pictures of any size straight into BMP or PNG files
from the command line, without a window or a display.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window asks for these fonts by name (toolkit/qt/widgets.cpp); without a Chinese font its
# labels would show as empty boxes. The libraries' packages are added to this list.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-zenhei, fonts-arphic-uming, fonts-dejavu-core")
