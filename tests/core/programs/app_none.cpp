// A program with the application entry point but no application class: the frame has
// nothing to start.
