# What the example hosts of the embedding guide print, as regular expressions over their output
# with "\n" between lines. Shared by the tests of the native build and of the Windows build.
set(example_host_c_output "x = 1: 3\nx = 2: 5\nx = 3: 7")
set(example_host_cpp_output "Total: 100.00 EUR")
set(example_engines_output "sums: 385 2870 9455 22140\n.*Unknown function 'discount' at 12: 'discount'\n850 EUR\nerror: net: the rate is negative\n.*Undeclared name 'heigth' at 8")
set(example_bulk_host_c_output "x = 1: 11\nx = 2: 14\nx = 3: 19\nbulk: 11 14 19 26 35, 0 empty")
set(example_bulk_host_cpp_output "x = 3: 5\nx = 4: 5.65685\nx = 5: 6.40312\n1000000 points, 0 empty, sum 2497500000\npoint 999: 4995")
