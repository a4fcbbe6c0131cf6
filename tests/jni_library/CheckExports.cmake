# Fails unless LIB's dynamic symbol table defines exactly the JNI entries, the game's entry and
# the 58 C-linkage bridge functions the host interface names (as functions, unversioned), and LIB
# does not depend on the JVM's own libraries (an Android app has none to link).
set(bridge
  showBanner hideBanner changeBannerToTop changeBannerToBottom showInterstitial showCrossPromotion
  showInterstitialID showInterstitialEN showInterstitialVideo isInterstitialVideoAvailable
  isRewardVideoAvailable showRewardVideo showCloseAds showCloseAdsMust isTriggeredAdsReady
  showTriggeredAds showBannerAdmob hideBannerAdmob showInterstitialAdmob logScreen logEvent
  logAction logScreenGA logEventGA isBannerLoaded getUUID getCountry isInternetAvailable
  displayToast showMore showRate showMail isAppInstalled openOtherApps getStringFromURL
  getPackageName getDeviceBrand getDeviceModel getDeviceSerial shareFB loginFB showLoadingDialog
  hideLoadingDialog isTablet getVersionSDK getAvailableMemory getDeviceCapabilityCode
  clearAllNotification updateNotification showDialogUpdate copyScreenshot exitApp isGPGSignedIn
  GPGOpenLeaderboard GPGSubmitScore GPGGetPlayerName GPGIsScoreLoaded GPGGetScore)
list(LENGTH bridge n_bridge)
if(NOT n_bridge EQUAL 58)
  message(FATAL_ERROR "the host interface names 58 bridge functions, this list ${n_bridge}")
endif()
set(want
  JNI_OnLoad
  Java_com_zeltostudio_wrapper_CreativeWrapper_onAppPaused
  Java_com_zeltostudio_wrapper_CreativeWrapper_onAppResumed
  Java_com_zeltostudio_wrapper_CreativeWrapper_onCopyFileToSDSuccess
  SDL_main
  ${bridge})
execute_process(COMMAND nm -D --defined-only "${LIB}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm -D failed on ${LIB}: ${err}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(got "")
foreach(l ${lines})
  # "<address> <type> <name>"; version suffixes (name@@VER) are not expected but are kept visible.
  if(l MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.+)$")
    list(APPEND got "${CMAKE_MATCH_2}")
    if(NOT CMAKE_MATCH_1 STREQUAL "T")
      list(APPEND not_code "${CMAKE_MATCH_2} (${CMAKE_MATCH_1})")
    endif()
  endif()
endforeach()
list(SORT got)
list(SORT want)
if(NOT got STREQUAL want)
  set(extra ${got})
  list(REMOVE_ITEM extra ${want})
  set(missing ${want})
  if(got)
    list(REMOVE_ITEM missing ${got})
  endif()
  list(LENGTH extra n_extra)
  if(n_extra GREATER 20)
    list(SUBLIST extra 0 20 extra)
    list(APPEND extra "... (${n_extra} in all)")
  endif()
  message(FATAL_ERROR "exported symbols differ\n  missing: ${missing}\n  extra: ${extra}")
endif()
if(not_code)
  message(FATAL_ERROR "exported symbols that are not functions in the code section: ${not_code}")
endif()

execute_process(COMMAND readelf -d "${LIB}" RESULT_VARIABLE rc OUTPUT_VARIABLE dyn)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf -d failed on ${LIB}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dyn}")
foreach(n ${needed})
  if(n MATCHES "libjvm|libjava|libjawt")
    message(FATAL_ERROR "${LIB} depends on the JVM's own library: ${n}")
  endif()
endforeach()
message(STATUS "exports: ${got}")
message(STATUS "needs: ${needed}")
