# Copies i18n/, assets/ and the notices beside the program (SOURCE_DIR into DESTINATION), leaving
# alone every copy whose bytes are already the source's: a build beside running tests, as the test
# command's builds beside its GUI tests, then never rewrites a file that a test is reading.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/i18n/* ${SOURCE_DIR}/assets/*)
list(APPEND files THIRD_PARTY_NOTICES.txt)
foreach(file IN LISTS files)
  get_filename_component(folder ${DESTINATION}/${file} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${SOURCE_DIR}/${file} ${DESTINATION}/${file} ONLY_IF_DIFFERENT)
endforeach()
