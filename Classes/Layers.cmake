# The layers of Classes/ and which folders each folder may include. One place for the rules:
# Classes/CMakeLists.txt builds one target per layer from them, and CheckLayers.cmake fails the
# configure, the build of a layer and the test "layer_check" on any include that points the wrong
# way. A folder's own includes are always allowed.
#
#   app        app/                      GameApp: installs the dialog factory, the scene routes
#   scenes     frames/ workshop/ scene/  (frames and workshop do not include each other)
#   dialogs    dialogs/
#   gui        gui/
#   services   audio/ crossads/ host/    (audio and crossads above host; host/backend alone)
#   base       shell/ persistence/ resources/ (resources/cipher is its own target)
#   host/backend  the host interface, below all of them (the host back ends use only it)
#
# ZELTO_LAYER_ALLOW_<folder>: the Classes/ folders that files in <folder> may include ("/" in a
# folder name is written "_" here). The top-level host/ back ends may use only host/backend.
set(_base shell persistence resources resources/cipher)
set(ZELTO_LAYER_FOLDERS shell persistence resources resources/cipher host/backend host audio crossads
    gui dialogs scene frames workshop app)
set(ZELTO_LAYER_ALLOW_resources_cipher "")
set(ZELTO_LAYER_ALLOW_shell ${_base} host/backend)
set(ZELTO_LAYER_ALLOW_persistence ${_base} host/backend)
set(ZELTO_LAYER_ALLOW_resources ${_base} host/backend)
set(ZELTO_LAYER_ALLOW_host_backend "")
set(ZELTO_LAYER_ALLOW_host ${_base} host/backend)
set(ZELTO_LAYER_ALLOW_audio ${_base} host/backend host)
set(ZELTO_LAYER_ALLOW_crossads ${_base} host/backend host)
set(_services ${_base} host/backend host audio crossads)
set(ZELTO_LAYER_ALLOW_gui ${_services})
set(ZELTO_LAYER_ALLOW_dialogs ${_services} gui)
set(ZELTO_LAYER_ALLOW_scene ${_services} gui dialogs)
set(ZELTO_LAYER_ALLOW_frames ${_services} gui dialogs scene)
set(ZELTO_LAYER_ALLOW_workshop ${_services} gui dialogs scene)
set(ZELTO_LAYER_ALLOW_app ${ZELTO_LAYER_FOLDERS})
set(ZELTO_LAYER_ALLOW_HOST_BACKENDS host/backend)
