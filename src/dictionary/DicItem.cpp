// The dictionary model.
