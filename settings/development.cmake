# ---------------------------------------------------------------------------------------------
#  DEVELOPMENT BUILD SETTINGS
#
#  These values are for development builds and the automated tests only. They are public (this
#  file is committed) and must never ship: a release build names its own settings file, kept out
#  of the repository, with
#      cmake -DZELTO_SETTINGS_FILE=/secure/place/release.cmake ...
#  That file sets the same variables. The resource tools and the game read the same settings, so
#  content packed with one file is only readable by a game built with the same file.
# ---------------------------------------------------------------------------------------------

# AES-256 key of the resource file contents: 32 bytes as 64 hexadecimal digits.
set(ZELTO_CONTENT_KEY_HEX    "e1c8d6a4e22aedde0ea11e7a41130e4cd1f283f28fd070eb29151e6669f0df99")
# CBC initialisation vector of the resource file contents: 16 bytes as 32 hexadecimal digits.
set(ZELTO_CONTENT_VECTOR_HEX "824ba200323839915cfe27c1aab09129")
# Vector used when the launch passes none: 16 bytes as 32 hexadecimal digits.
set(ZELTO_DEFAULT_VECTOR_HEX "3416620493411480e04ec8ce778d4871")
# 32-bit value that the two check words of an encrypted file's trailer XOR to (8 hex digits).
set(ZELTO_CHECK_VALUE_HEX    "d499a4f7")
# Rounds of the trailer-key derivation (1 to 65535).
set(ZELTO_ROUND_COUNT        37)

# Resource archive: the 6-character marker inserted into the packaged archive, and the archive
# password, built at run time as the 16-character prefix followed by the whole content of
# "internal/data/log_xs.bdc" (written by the packer from ZELTO_PASSWORD_PART). A part with other
# bytes than printable ASCII is given instead as ZELTO_PASSWORD_PART_HEX (hexadecimal digits) or
# ZELTO_PASSWORD_PART_FILE (a file whose whole content is the part).
set(ZELTO_ARCHIVE_MARKER     "Zq7#Lm")
set(ZELTO_PASSWORD_PREFIX    "NLtuxsGc2ZTYIxOW")
set(ZELTO_PASSWORD_PART      "MTZ3civOTAn8")

# Content service API key (32 characters).
set(ZELTO_CONTENT_API_KEY    "5b83dd701984777115e0416a420e08d4")

# Web services. Development builds talk to loopback addresses only; nothing listens there unless
# a test starts a server, and every request of the game is fire-and-forget or fails softly.
set(ZELTO_CONTENT_SERVICE_URL    "http://127.0.0.1:18081")
set(ZELTO_FEEDBACK_SERVICE_URL   "http://127.0.0.1:18082")
set(ZELTO_CROSSPROMO_SERVICE_URL "http://127.0.0.1:18083")
set(ZELTO_STORE_WEB_URL          "http://127.0.0.1:18084/app")
set(ZELTO_MERCH_STORE_URL        "http://127.0.0.1:18084/merch")
# The store's own domain (pages on it, or under it, stay in the store scene). Optional: without
# it, the host of ZELTO_MERCH_STORE_URL.
# set(ZELTO_STORE_DOMAIN         "store.example.com")
# The maker's page of other apps and the address it leads to when done (optional; https in a
# release file like every address).
set(ZELTO_BRAND_PAGE_URL         "http://127.0.0.1:18084/brand")
set(ZELTO_MORE_APPS_EXIT_URL     "http://127.0.0.1:18084/brand/done")

# Children's category (ON or OFF; ON when a settings file leaves it out). On: every way out of
# the game (store and rating pages, the share sheet, web pages, other apps) passes the parental
# gate first, and the gate gives a limited number of challenges in a span of time. Off: the
# game's plain behaviour, with the gate only in front of the settings.
set(ZELTO_KIDS_CATEGORY          ON)
