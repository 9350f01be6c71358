// The framework's modules are compiled into this library through its link to them.
