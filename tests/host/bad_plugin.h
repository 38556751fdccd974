// What the deliberately faulty plug-in does, chosen by its first argument (a double
// scalar holding one of these numbers). Its second argument, when given, is the array
// that the chosen behaviour works on.
#pragma once

enum bad_plugin_mode {
    mode_ok = 0,              // takes and frees a block, returns two 3x1 columns 1..3 and 4..6
    mode_leak,                // as mode_ok but keeps its block
    mode_double_free,         // frees its block twice
    mode_free_argument_data,  // frees the data pointer of argument 1
    mode_free_stack_address,  // frees the address of a local variable
    mode_swallow_error,       // catches the end of the call raised by mexErrMsgTxt, then as mode_ok
    mode_foreign_exception,   // throws a std::runtime_error out of mexFunction
    mode_error_after_alloc,   // takes blocks of 24 and 0 bytes, then raises an error
    mode_data_of_argument,    // takes mxGetData of argument 1 (reads nothing), then as mode_ok
    mode_pr_of_argument,      // takes mxGetPr of argument 1 (reads nothing), then as mode_ok
    mode_ir_of_argument,      // takes mxGetIr and mxGetJc of argument 1, then as mode_ok
    mode_one_result,          // fills slot 0 only
    mode_three_results,       // fills slots 0, 1 and 2
    mode_third_result_a_row,  // slots 0 and 1 two 3x1 columns, slot 2 a 1x3 row
    mode_row_result,          // slot 0 a 3x1 column, slot 1 a 1x3 row
    mode_matrix_results,      // two 3x2 arrays: a proper return
    mode_complex_result,      // slot 1 holds a complex column
    mode_uneven_results,      // a 3x1 and a 2x1 column
    mode_same_array_twice,    // both slots hold one array
    mode_argument_as_result,  // slot 1 holds argument 1
    mode_unreturned_array,    // creates a third array and drops it
    mode_huge_request,        // asks mxCalloc for more than the address space
    mode_negative_dimension,  // asks for a -1x1 array
    mode_peak,                // blocks of 100 and 200 bytes, frees the first, takes 50, frees all
    mode_destroy_unreturned,  // creates a third array and destroys it, then as mode_ok
    mode_destroy_twice,       // creates a third array and destroys it twice, then as mode_ok
    mode_destroy_argument,    // destroys argument 1, then as mode_ok
    mode_error_with_id,       // creates an array, then raises "value 7" with the identifier "bad:id"
    mode_poll_interrupt,      // polls utIsInterruptPending up to 5 times: an error at the first
                              // that finds an interrupt pending, else as mode_ok
    // Faults: each of these ends the process.
    mode_write_argument,      // writes element 0 of argument 1
    mode_read_past_argument,  // reads the element after the last one of argument 1
    mode_read_zero_block,     // reads a zero-byte block
    mode_write_zero_block,    // writes a zero-byte block
    mode_use_after_free,      // writes a block after freeing it
    mode_write_past_block,    // writes the byte after the end of a block
    mode_write_prhs,          // writes into the argument slot array
    mode_read_dataless,       // reads through the data pointer of argument 1
};
