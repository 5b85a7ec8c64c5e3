# Runs the example programs on input files that are short, ragged or not numbers:
# each must stop with a message naming the line at fault and a non-zero exit code,
# and a small well-formed file must work.
#   cmake -DPCA=<pca_example> -DDISTRIBUTIONS=<distributions_example> -DWORK=<dir> -P check_input_handling.cmake
file(MAKE_DIRECTORY "${WORK}")
set(failures 0)

# Writes `content` to a file, runs `program` on it and checks the exit code
# (0 or non-zero) and that the output matches `expect` (a regular expression).
function(check_case program name content exit expect)
  set(path "${WORK}/${name}.csv")
  file(WRITE "${path}" "${content}")
  execute_process(COMMAND "${program}" "${path}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(ok TRUE)
  if(exit EQUAL 0 AND NOT rc EQUAL 0)
    set(ok FALSE)
  elseif(NOT exit EQUAL 0 AND (rc EQUAL 0 OR NOT rc MATCHES "^[0-9]+$"))
    set(ok FALSE)  # a crash reports a text, not an exit code
  endif()
  if(NOT "${out}${err}" MATCHES "${expect}")
    set(ok FALSE)
  endif()
  if(NOT ok)
    message("FAILED ${name}: exit ${rc}, expected output matching: ${expect}\n${out}${err}")
    math(EXPR n "${failures} + 1")
    set(failures ${n} PARENT_SCOPE)
  endif()
endfunction()

set(head "sepal_length,sepal_width,petal_length,petal_width,species\n")
check_case("${PCA}" empty "" 1 "empty.csv: line 1: no header row")
check_case("${PCA}" header_only "${head}" 1 "line 2: no data rows after the header")
check_case("${PCA}" ragged "${head}5.1,3.5,1.4,0.2,setosa\n4.9,3.0,1.4\n" 1
  "line 3: 3 fields, the header has 5")
check_case("${PCA}" blank_line_counted "${head}5.1,3.5,1.4,0.2,setosa\n\n4.9,3.0,x,0.2,setosa\n" 1
  "line 4: column \"petal_length\": \"x\" is not a finite number")
check_case("${PCA}" not_finite "${head}5.1,3.5,1.4,0.2,setosa\n4.9,nan,1.4,0.2,setosa\n" 1
  "line 3: column \"sepal_width\": \"nan\" is not a finite number")
check_case("${PCA}" two_text_columns "a,b,c\n1,x,y\n" 1 "line 2: columns \"b\" and \"c\" are both text")
check_case("${PCA}" no_numbers "a,b\nx,y\n" 1 "line 2: columns \"a\" and \"b\" are both text")
check_case("${PCA}" one_numeric_column "a,label\n1,x\n2,y\n" 1 "needs at least two numeric columns")
check_case("${PCA}" one_row "a,b\n1,2\n" 1 "needs at least two numeric columns and two rows")
check_case("${PCA}" no_variance "a,b\n1,2\n1,2\n1,2\n" 1 "the columns do not vary")
check_case("${PCA}" missing_header_name "a,,c\n1,2,3\n" 1 "line 1: a column of the header has no name")
# Fewer rows than the shipped data: only existing rows are printed.
check_case("${PCA}" short_iris
  "${head}5.1,3.5,1.4,0.2,setosa\r\n4.9,3.0,1.4,0.2,setosa\r\n7.0,3.2,4.7,1.4,versicolor\r\n" 0
  "3 rows, 4 numeric columns.*\n +1  setosa .*\n +2  setosa .*\n +3  versicolor [^\n]*\n\nvariance of all 3 PC1")
check_case("${PCA}" unlabelled "x,y\n1,2\n2,1\n3,4\n" 0 "3 rows, 2 numeric columns\n")

check_case("${DISTRIBUTIONS}" no_comma "sepal_length\n5.1\nabc\n" 1 "line 3: column \"sepal_length\": \"abc\"")
check_case("${DISTRIBUTIONS}" short_line "${head}5.1\n" 1 "line 2: 1 fields, the header has 5")
check_case("${DISTRIBUTIONS}" no_setosa "${head}5.1,3.5,1.4,0.2,virginica\n" 1
  "at least three rows labelled \"setosa\"")
# mean 16/3, sample variance 7/3: standard deviation 1.5275
check_case("${DISTRIBUTIONS}" three_setosa
  "${head}4.0,3.5,1.4,0.2,setosa\n5.0,3.0,1.4,0.2,setosa\n6.0,3.0,4.0,1.0,other\n7.0,3.0,1.4,0.2,setosa\n" 0
  "sepal length of 3 setosa irises: mean 5.333 cm, standard deviation 1.5275 cm")

set(missing "${WORK}/does_not_exist.csv")
execute_process(COMMAND "${PCA}" "${missing}" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "does_not_exist.csv: cannot open the file")
  message("FAILED missing file: exit ${rc}\n${err}")
  math(EXPR failures "${failures} + 1")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} input case(s) handled wrongly")
endif()
