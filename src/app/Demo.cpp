// Demonstration scene for the headless runner (filled in below).
